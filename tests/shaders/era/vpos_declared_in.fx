// VPOS declared `in`: the pixel's position, in whole numbers.
float4 ps_main(in float2 pos : VPOS, float2 uv : TEXCOORD1) : COLOR { return float4(frac(pos) + uv, 0, 1); }
