// expect: compiles
// glslang crashed on this one: mul() of a float1 and a float4x4.
float4x4 Rows;

float4 ps_main(float2 uv : TEXCOORD0) : COLOR {
    float1 scale = uv.x;
    return mul(scale, Rows);
}
