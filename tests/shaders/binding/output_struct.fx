// Outputs in a struct, nested, in an order other than their targets'.
struct Colours
{
    float4 second : COLOR1;
    float4 first : COLOR0;
};

struct Output
{
    Colours colours;
    float depth : DEPTH;
};

Output ps_main(float2 uv : TEXCOORD0)
{
    Output result;
    result.colours.second = float4(0, 0, 1, 1);
    result.colours.first = float4(0, 1, 0, 1);
    result.depth = 0.25;
    return result;
}
