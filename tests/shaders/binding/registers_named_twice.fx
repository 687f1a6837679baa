// Two constants naming one register, both read: refused.
float4 Tint : register(c2);
float Gain : register(c2);

float4 ps_main(float2 uv : TEXCOORD0) : COLOR
{
    return Tint * Gain;
}
