#include "technique_macro_crlf.fxh"

float4 ps_main(float2 uv : TEXCOORD3) : COLOR { return float4(uv.yx, 0, 1); }

TECHNIQUE(Main, ps_main)
