// Two samplers naming one register, both read: refused.
sampler2D Base : register(s1);
sampler2D Detail : register(s1);

float4 ps_main(float2 uv : TEXCOORD0) : COLOR
{
    return tex2D(Base, uv) + tex2D(Detail, uv);
}
