// Samplers are a register file of their own: a float constant declared
// before a sampler leaves the sampler on s0.
float Dim;
sampler Scene;

float4 ps_main(float2 uv : TEXCOORD0) : COLOR
{
    return float4(tex2D(Scene, uv).x, Dim, 0, 1);
}
