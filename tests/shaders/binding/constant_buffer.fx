// Shader model 3 has one file of float constants: the members of a cbuffer
// are placed among the globals by the same rule (largest used size first),
// and a packoffset is a register.
float4x4 Global;

cbuffer Block : register(b0)
{
    float4x4 Small;
    float4x4 Large;
    float4 Placed : packoffset(c9);
};

float4 ps_main(float2 uv : TEXCOORD0) : COLOR
{
    return float4(Small[3].x, Large[0].w, Global[2].z, Placed.y);
}
