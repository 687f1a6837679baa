// Sampler state blocks without "= sampler_state" are effect syntax, taken
// and ignored: the samplers bind by register.
texture Picture;
sampler First : register(s2) { Filter = LINEAR; };
sampler Second { Texture = <Picture>; AddressU = CLAMP; };

float4 ps_main(float2 uv : TEXCOORD0) : COLOR
{
    return float4(tex2D(First, uv).x, tex2D(Second, uv).x, 0, 1);
}
