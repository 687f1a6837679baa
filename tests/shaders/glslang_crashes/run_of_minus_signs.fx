// glslang crashes on this one: a float initialised by a run of minus signs.
float P=0---