// A bool that only decides a branch is a bool register: Second names b1,
// First and Third take the lowest ones left, b0 and b2.
bool First = true;
bool Second : register(b1);
bool Third;

float4 ps_main(float2 uv : TEXCOORD0) : COLOR
{
    float4 result = float4(0, 0, 0, 1);
    if (First) result.x = 1;
    if (Second) result.y = 1;
    if (Third) result.z = 1;
    return result;
}
