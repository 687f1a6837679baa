// A struct of inputs and a struct of constants, each converted implicitly
// to an array of as many floats, read from the registers they bind to.
struct Inputs { float2 uv : TEXCOORD1; float2 st : TEXCOORD2; };
struct Light { float3 colour; float power; };
Light L;

float4 ps_main(Inputs i) : COLOR
{
    float fromInputs[4] = i;
    float fromLight[4] = L;
    return float4(fromInputs[0], fromInputs[3], fromLight[1], fromLight[3]);
}
