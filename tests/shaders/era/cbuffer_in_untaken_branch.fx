// A header written for two compilers: the branch not taken opens the block
// as a cbuffer, the branch taken as a struct of inputs.
#if defined(LATER_SHADER_MODEL)
cbuffer Inputs : register(b0) {
#else
struct Inputs
#endif
{
    float4 tint : TEXCOORD1;
};
#define COMPAT_IN Inputs

float4 ps_main(COMPAT_IN input) : COLOR { return input.tint; }
