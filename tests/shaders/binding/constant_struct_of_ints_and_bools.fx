// A struct constant keeps every member in the float registers, its int and
// bool members too (shader models 2 and 3 hold no struct in the int or bool
// files), each starting a register of its own; an int reads the register
// as an int, a bool as true where it is not zero.
struct Settings
{
    int count;
    bool enabled;
    float scale;
    int2 offset;
};

Settings Setup : register(c2);

float4 ps_main(float2 uv : TEXCOORD0) : COLOR
{
    return float4(Setup.count, Setup.enabled, Setup.scale, Setup.offset.y);
}
