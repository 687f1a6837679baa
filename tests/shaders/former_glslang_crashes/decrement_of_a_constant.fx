// expect: error: l-value specifies const object
// glslang crashed on this one (signal 11), found by the fuzzer in many
// forms: -- of a constant, which is no variable.
float4 ps_main(float2 uv : TEXCOORD0) : COLOR {
    return float4(2--, uv, 1);
}
