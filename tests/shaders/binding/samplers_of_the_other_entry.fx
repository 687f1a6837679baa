// Two entry points of one file: each places only the samplers it reads, so
// without registers the final pass's Scene is s0 and so is the scene
// pass's Noise.
sampler2D Scene;
sampler2D Noise;

float4 ps_main(float2 uv : TEXCOORD0) : COLOR
{
    return tex2D(Noise, uv);
}

float4 ps_main_f(float2 uv : TEXCOORD0) : COLOR
{
    return tex2D(Scene, uv) + 1;
}
