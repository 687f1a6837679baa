// Uniform parameters of the entry are constants like globals, in the
// register their use needs: Count an int register, Enabled a bool one,
// Level a float one.
float4 ps_main(float2 uv : TEXCOORD0, uniform int Count, uniform bool Enabled, uniform float Level) : COLOR
{
    float counted = 0;
    for (int i = 0; i < Count; i++) counted += 1;
    float enabled = 0;
    if (Enabled) enabled = 1;
    return float4(counted, enabled, Level, 1);
}
