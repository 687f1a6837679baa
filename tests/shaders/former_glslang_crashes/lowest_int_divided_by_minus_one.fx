// expect: compiles
// glslang's optimizer crashed on this one (signal 8): it folded the 32-bit
// division -2147483648 / -1, which traps. Integers are floats here, so it
// gives 2147483648.
float4 ps_main(float2 uv : TEXCOORD0) : COLOR {
    int x = -2147483648;
    int y = -1;
    return x / y;
}
