float4 ps_main(float2 uv : TEXCOORD0) : COLOR;
float4 ps_main(float2 uv) : COLOR
{
    return uv.x;
}
