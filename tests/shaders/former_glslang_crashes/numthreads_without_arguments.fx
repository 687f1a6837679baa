// expect: compiles
// glslang crashed on this one: [numthreads] without arguments in front of
// the entry point, which a pixel shader ignores.
[numthreads]
float4 ps_main(float2 uv : TEXCOORD0) : COLOR {
    return uv.x;
}
