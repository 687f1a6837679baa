// A cbuffer may declare a struct in a member's declaration, and a member's
// initial value is a default the program reads, not a value the shader
// computes with: tests on Windows show registers c2 = (70, 90) and
// c3 = (80, 100) read as (70, 80, 90, 100).
cbuffer Buff
{
    struct Apple
    {
        float3 a[2];
        int2x2 b;
    } Ap = {1, 2, 3, 4, 5, 6, 7.5, 8, 9, 10};
}

float4 ps_main(float2 uv : TEXCOORD0) : COLOR
{
    return float4(Ap.b);
}
