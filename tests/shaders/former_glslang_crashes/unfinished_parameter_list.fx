// expect: error: undeclared identifier
// glslang crashed on this one: a file saved in the middle of an entry
// point's parameter list.
float4 ps_main(float2 uv[