// An array input spans consecutive semantics: taps[k] is TEXCOORD(1 + k).
float4 ps_main(float2 taps[3] : TEXCOORD1) : COLOR
{
    return float4(taps[0].x, taps[1].y, taps[2].x, taps[2].y);
}
