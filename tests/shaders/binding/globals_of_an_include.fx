// Declaration order runs through includes where they are included: the
// header's sampler and constant come before this file's own.
#include "shared_globals.fxh"

sampler2D Own;
float4 OwnConstant;

float4 ps_main(float2 uv : TEXCOORD0) : COLOR
{
    return float4(tex2D(Own, uv).x, tex2D(Shared, uv).x, OwnConstant.y, SharedConstant.z);
}
