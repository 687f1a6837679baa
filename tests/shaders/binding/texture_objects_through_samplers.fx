// Texture objects sampled through samplers, which the newer compiler of the
// era takes in shader model 3: each call samples the stage of its sampler
// as tex2D, tex2Dlod, tex2Dbias and tex2Dgrad do; the texture object takes
// no register of its own. The samplers take theirs as others do.
Texture2D Albedo;
Texture2D Detail : register(t5);
sampler First;
sampler Second : register(s3);

float4 ps_main(float2 uv : TEXCOORD0) : COLOR
{
    return float4(Albedo.Sample(First, uv).x, Detail.Sample(Second, uv).x, Albedo.SampleLevel(Second, uv, 0).x,
                  Detail.SampleBias(First, uv, 1).x);
}

float4 ps_grad(float2 uv : TEXCOORD0) : COLOR
{
    return float4(Albedo.SampleGrad(Second, uv, float2(0, 0), float2(0, 0)).xyz, 1);
}
