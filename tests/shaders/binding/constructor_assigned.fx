// A constructor of variables on the left of "=" writes its components to
// them in order: a takes x and y, b z, c w.
float4 ps_main(float4 t : TEXCOORD2) : COLOR
{
    float2 a;
    float b, c;
    float4(a, b, c) = t;
    return float4(c, b, a.y, a.x);
}
