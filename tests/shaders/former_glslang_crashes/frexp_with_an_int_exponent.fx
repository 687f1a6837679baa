// expect: compiles
// glslang crashed on this one (signal 11): an int exponent was converted to
// the float of the prototype, a value where its SPIR-V output wanted a
// pointer.
float4 ps_main(float2 uv : TEXCOORD0) : COLOR {
    int e;
    float m = frexp(uv.x * 12, e);
    return float4(m, e, 0, 0);
}
