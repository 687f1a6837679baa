// A const global without an initializer is a constant the program sets: it
// reads its register.
const float4 Tint : register(c3);
const float Gain;

float4 ps_main(float2 uv : TEXCOORD0) : COLOR
{
    return float4(Tint.xy, Gain, 1);
}
