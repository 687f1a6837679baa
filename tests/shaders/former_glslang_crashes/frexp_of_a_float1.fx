// expect: compiles
// glslang crashed on this one (signal 11): the exponent of a float1 was
// converted to the scalar prototype's float, a value where its SPIR-V
// output wanted a pointer. frexp(12) is 0.75 * 2^4.
float4 ps_main(float2 uv : TEXCOORD0) : COLOR {
    float1 e;
    float1 m = frexp((float1)(uv.x * 12), e);
    return float4(m, e, 0, 0);
}
