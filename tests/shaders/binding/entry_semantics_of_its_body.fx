// Only the body's semantics count: a declaration before it names another
// input and render target, one after it semantics that do not exist.
float4 ps_main(float4 a : TEXCOORD5) : COLOR1;

float4 ps_main(float4 a : TEXCOORD3) : COLOR
{
    return a.wzyx;
}

float4 ps_main(float4 a : BOGUS) : BOGUS;
