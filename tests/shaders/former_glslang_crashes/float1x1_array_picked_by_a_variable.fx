// expect: compiles
// glslang crashed on this one (signal 11): it took an array of float1 (a
// float1x1 is one) for a float1 and dropped the index.
float1x1 u[3];

float4 ps_main(float2 uv : TEXCOORD0) : COLOR {
    float1x1 l = u[uv.x * 3];
    return l;
}
