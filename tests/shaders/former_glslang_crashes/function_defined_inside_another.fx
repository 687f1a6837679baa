// expect: error: 'glow': a function cannot be defined inside another function
// glslang crashed on this one (signal 11): the inner definition reached the translation.
float4 ps_main(float2 uv : TEXCOORD0) : COLOR {
    float glow(float x) { return x * x; }
    return glow(uv.x);
}
