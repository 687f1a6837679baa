// expect: error: X4532: cannot map expression to pixel shader instruction set
// glslang crashed on this one: noise() was left a call of a function that does not exist.
float4 ps_main(float2 uv : TEXCOORD0) : COLOR {
    return noise(uv * 8);
}
