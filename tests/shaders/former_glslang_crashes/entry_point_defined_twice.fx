// expect: error: X3003: redefinition of 'ps_main'
// glslang crashed on this one (signal 11), found by the fuzzer: the entry
// point defined again with another return type.
float4 ps_main(float2 uv : TEXCOORD0) : COLOR { return 1; }

struct Output { float4 color : COLOR0; };
Output ps_main(float2 uv : TEXCOORD0) { Output o; o.color = 1; return o; }
