// A global the entry never reads takes no register; one that names its
// register holds all of its registers, read or not.
float4 NeverRead;
float4x4 Held : register(c0);
float4 Read;

float4 ps_main(float2 uv : TEXCOORD0) : COLOR
{
    return Read;
}
