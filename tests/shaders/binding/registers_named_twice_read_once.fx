// Named registers overlap only where the entry reads them: Unused names c3
// and is never read; Lut names c4 and c5 but is read only at [0], so Shade
// has c5.
float4 Unused : register(c3);
float4 Tint : register(c3);
float4 Lut[2] : register(c4);
float4 Shade : register(c5);

float4 ps_main(float2 uv : TEXCOORD0) : COLOR
{
    return float4(Tint.x, Lut[0].y, Shade.z, 1);
}
