// An array of constants as a uniform parameter of the entry.
float4 ps_main(float2 uv : TEXCOORD0, uniform float w[4]) : COLOR { return float4(w[0], w[1], w[2], w[3]); }
