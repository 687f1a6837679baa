// expect: compiles
// glslang crashed on this one: mul() of a float1x1 and a float4x4.
float1x1 Scale;
float4x4 Rows;

float4 ps_main(float2 uv : TEXCOORD0) : COLOR {
    return mul(Scale, Rows)[0];
}
