// glslang crashes on this one: [numthreads] whose argument is not a
// constant.
float4 Size;

[numthreads(Size)]
float4 ps_main(float2 uv : TEXCOORD0) : COLOR {
    return uv.x;
}
