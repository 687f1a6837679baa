// expect: compiles
// glslang crashed on this one (signal 11), found by the fuzzer: an entry
// point's parameter without a name, which HLSL allows.
float4 ps_main(float2 : TEXCOORD0, float4 tint : COLOR0) : COLOR {
    return tint;
}
