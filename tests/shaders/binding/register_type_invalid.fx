// x is no register file.
float4 Tint : register(x0);

float4 ps_main(float2 uv : TEXCOORD0) : COLOR
{
    return Tint;
}
