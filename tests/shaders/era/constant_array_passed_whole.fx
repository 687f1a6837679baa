// An array of constants passed whole to a function.
float4 offsets[3];

float4 pick(float4 a[3], int i) { return a[i]; }

float4 ps_main(float2 uv : TEXCOORD0) : COLOR { return pick(offsets, 1); }
