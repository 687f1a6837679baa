// sampler1D and samplerCUBE bind by register as the others do: tex1D reads
// the 2D texture of stage 1 (one texel high) as Direct3D 9 reads it; no
// cube texture is bound, so texCUBE reads what an empty stage gives.
sampler1D Ramp : register(s1);
samplerCUBE Sky : register(s7);

float4 ps_main(float2 uv : TEXCOORD0) : COLOR
{
    float4 sky = texCUBE(Sky, float3(uv, 1));
    return float4(tex1D(Ramp, uv.x).x, sky.xyw);
}
