// expect: error: undeclared identifier 'l'
// glslang crashed on this one: a sampler initialised by an unfinished call.
sampler i=e(l--