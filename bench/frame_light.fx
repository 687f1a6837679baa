// The frame benchmark's light load: each pass reads a texture or two and
// does next to nothing else, so that what the frame costs besides the
// shaders' own work (state, draws, the blit, the swap) shows in the ratio.
float4 Clock : register(c0);
sampler2D SceneImage : register(s0);
sampler2D NoiseTexels : register(s1);
sampler3D NoiseVolume : register(s2);

float4 ts_main(float3 p : POSITION, float3 s : PSIZE) : COLOR
{
    return float4(frac(p.x * 7.0 + p.y * 3.0 + p.z), 0.0, 0.0, 1.0);
}

float4 ps_main(float2 uv : TEXCOORD0) : COLOR
{
    float4 n = tex2D(NoiseTexels, uv * 20.0);
    float v = tex3D(NoiseVolume, float3(uv, frac(Clock.x))).r;
    return n * v + Clock.x;
}

float4 ps_main_f(float2 uv : TEXCOORD0) : COLOR
{
    return tex2D(SceneImage, uv) * 0.5;
}
