// Inputs in structs, nested, each member by its own semantic.
struct Extra
{
    float4 last : TEXCOORD7;
    float4 first : TEXCOORD0;
};

struct Input
{
    float2 uv : TEXCOORD6;
    Extra extra;
    float4 middle : TEXCOORD2;
};

float4 ps_main(Input input) : COLOR
{
    return float4(input.uv.x, input.middle.y, input.extra.first.z, input.extra.last.w);
}
