// A pixel shader writes render targets and the depth, nothing else.
float4 ps_main(float2 uv : TEXCOORD0, out float4 extra : NORMAL1) : COLOR
{
    extra = 1;
    return float4(uv, 0, 1);
}
