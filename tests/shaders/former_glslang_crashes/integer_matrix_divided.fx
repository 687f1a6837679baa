// expect: compiles
// glslang crashed on this one (signal 11): its SPIR-V output had no
// division of integer matrices and read an instruction it never made.
float4 ps_main(float2 uv : TEXCOORD0) : COLOR {
    int2x2 a = float2x2(uv.xyxy * 10);
    int2x2 b = a / 2;
    return float4(b[0], b[1]);
}
