// Only the registers up to the last one read are reserved: with a constant
// index two of Taps' four, with an index that is not constant all four.
float4 Taps[4];
float4 Indexed[4];
float4 After;

float4 ps_main(float2 uv : TEXCOORD0) : COLOR
{
    int i = (int)(uv.x * 0.5);
    return float4(Taps[1].x, Indexed[i].y, After.z, 1);
}
