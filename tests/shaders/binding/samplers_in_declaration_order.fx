// Samplers without a register take the lowest ones no declaration names,
// in declaration order whatever order the code reads them in; one that is
// never read takes none, one that names its register holds it unused.
sampler2D First;
sampler2D Named : register(s1);
sampler2D NamedUnused : register(s2);
sampler2D Second;
sampler2D NeverRead;
sampler2D Third;

float4 ps_main(float2 uv : TEXCOORD0) : COLOR
{
    float third = tex2D(Third, uv).x;
    float second = tex2D(Second, uv).x;
    return float4(tex2D(First, uv).x, second, third, tex2D(Named, uv).x);
}
