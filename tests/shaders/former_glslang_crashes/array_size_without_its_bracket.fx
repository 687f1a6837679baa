// expect: error: expected ']'
// glslang crashed on this one (signal 11), found by the fuzzer: a
// parameter's array size left without its closing bracket.
float4 ps_main(float2 u[ : TEXCOORD0) : COLOR {
    return 1;
}
