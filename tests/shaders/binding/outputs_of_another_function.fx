// The vertex shader of an effect file writes COLOR through an out
// parameter; the pixel shader's own result is still render target 0.
void vs_main(float4 position : POSITION, out float4 outPosition : POSITION, out float4 colour : COLOR)
{
    outPosition = position;
    colour = 1;
}

float4 ps_main(float2 uv : TEXCOORD0) : COLOR
{
    return float4(1, 0, 0, 1);
}
