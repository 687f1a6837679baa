// Float constants mixed with int and bool ones, some with registers and
// some without: the float registers stay one array.
float Time : register(c0);
bool Enabled = true;
float4 Colour;
int Steps = 4;
float4x4 Transform;
float4 Far : register(c2);
bool Unset;

float4 ps_main(float2 uv : TEXCOORD0) : COLOR {
    float4 result = Colour * Time + Far;
    for (int i = 0; i < Steps; ++i) result.x += 0.125;
    if (Enabled && !Unset) result = mul(Transform, result);
    return result;
}
