// Includes written on Windows: backslashes and a name whose case differs
// from the file on disk.
#include "Lib\Common.FXH"
#include <lib\colours.fxh>

float4 ps_main(float2 uv : TEXCOORD0) : COLOR {
    return shade(uv) * Warm;
}
