#define DECLARE_TEX(name) texture name;
DECLARE_TEX(colorTex)
sampler2D colorSampler : register(s2) = sampler_state { Texture = <colorTex>; };

float4 ps_main(float2 uv : TEXCOORD0) : COLOR { return tex2D(colorSampler, uv); }
