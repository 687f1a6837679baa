// expect: compiles
// glslang crashed on this one: [numthreads] whose argument is not a
// constant, which a pixel shader ignores.
float4 Size;

[numthreads(Size)]
float4 ps_main(float2 uv : TEXCOORD0) : COLOR {
    return uv.x;
}
