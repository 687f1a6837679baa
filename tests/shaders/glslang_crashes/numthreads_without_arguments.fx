// glslang crashes on this one: [numthreads] without arguments in front of
// the entry point.
[numthreads]
float4 ps_main(float2 uv : TEXCOORD0) : COLOR {
    return uv.x;
}
