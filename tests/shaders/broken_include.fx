// Broken on purpose: the fault is in the included file, on its line 3.
#include "lib/broken.fxh"

float4 ps_main(float2 uv : TEXCOORD0) : COLOR {
    return helper(uv);
}
