// expect: error: a struct without members holds no values
// glslang crashed on this one: an empty initializer list for a struct without members.
float4 ps_main(float2 uv : TEXCOORD0) : COLOR {
    struct {} x = {};
    return uv.x;
}
