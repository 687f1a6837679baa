// expect: error: l-value specifies const object
// glslang crashed on this one: a float initialised by a run of minus signs.
float P=0---