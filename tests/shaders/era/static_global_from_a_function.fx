// A static global set by a call of a function of the file, another function
// that the entry never calls in between.
float3x3 scale(float s) { return float3x3(s, 0, 0, 0, s, 0, 0, 0, s); }
float unused(float x) { return 2 * x; }
static const float3x3 Halve = scale(0.5);

float4 ps_main(float2 uv : TEXCOORD0) : COLOR { return float4(mul(float3(uv, 1), Halve), 1); }
