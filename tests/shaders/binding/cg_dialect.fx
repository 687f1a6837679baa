// The Cg-style HLSL of emulator shaders: TEXUNITn as a sampler's register,
// `texture` and `sampler` as names of members and parameters.
struct Input
{
    float2 texture : TEXCOORD0;
};

float4 sampleIt(sampler2D sampler, float2 at)
{
    return tex2D(sampler, at);
}

float4 ps_main(Input input, uniform sampler2D decal : TEXUNIT3) : COLOR
{
    return float4(sampleIt(decal, input.texture).x, 0, 0, 1);
}
