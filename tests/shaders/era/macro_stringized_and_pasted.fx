// Declarations made by macros that paste names (##) and make strings (#).
#define STR(x) #x
#define DECLARE_SAMPLER(name, reg) \
    texture name##Tex < string UIName = STR(name texture); >; \
    sampler2D name##Sampler : register(s##reg) = sampler_state { Texture = <name##Tex>; };
#define SLIDER(name, low, high, value) float name < string UIName = #name; float UIMin = low; float UIMax = high; > = value;

DECLARE_SAMPLER(Base, 1)
DECLARE_SAMPLER(Detail, 2)
SLIDER(Strength, 0.0, 1.0, 0.5)

float4 ps_main(float2 uv : TEXCOORD0) : COLOR {
    return float4(tex2D(BaseSampler, uv).x, tex2D(DetailSampler, uv).x, Strength, 1);
}
