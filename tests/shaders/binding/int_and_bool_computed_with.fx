// An int or bool that is computed with is a float register, read as the
// float it holds: Scale is c0 (whose x is 1), Flag c1 (not zero, so true),
// and the float after them c2.
int Scale;
bool Flag;
float After;

float4 ps_main(float2 uv : TEXCOORD0) : COLOR
{
    return float4(Scale * 0.5, Flag ? 1 : 0, After, 1);
}
