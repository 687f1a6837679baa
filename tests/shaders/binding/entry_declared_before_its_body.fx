// ps_main is declared before its body, with its semantics on both; pair is
// declared too, called before its body and defined with other parameter
// names.
float4 ps_main(float4 a : TEXCOORD1, float4 b : TEXCOORD2) : COLOR;
float2 pair(float x, float y);

float2 swapped(float4 v)
{
    return pair(v.y, v.x);
}

float4 ps_main(float4 a : TEXCOORD1, float4 b : TEXCOORD2) : COLOR
{
    return float4(swapped(a), pair(b.z, 1));
}

float2 pair(float first, float second)
{
    return float2(first, second);
}
