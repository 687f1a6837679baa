// A misspelt semantic names no input register of Direct3D 9.
float4 ps_main(float2 uv : TEXCORD0) : COLOR
{
    return float4(uv, 0, 1);
}
