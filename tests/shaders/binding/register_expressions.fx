// A register named by its file alone is its first; a bracket after it adds
// its constant (truncated, negative too); letters after the number are
// ignored. Tests on Windows show each of these forms taken.
float4 A : register(c);
float4 B : register(c[1 + 1 * 2 * 0]);
float4 C : register(c0[0.6 + 0.6 + 1]);
float4 D : register(c4[-1]);
float4 E : register(c5manymanyletters);
float4 F : register(c0[true + false * true]);

float4 ps_main(float2 uv : TEXCOORD0) : COLOR
{
    return float4(A.x, B.y, C.z, D.w);
}

float4 ps_more(float2 uv : TEXCOORD0) : COLOR
{
    return float4(E.x, F.y, 0, 1);
}
