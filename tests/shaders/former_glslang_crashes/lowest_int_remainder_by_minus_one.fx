// expect: compiles
// glslang's optimizer crashed on this one (signal 8) folding the 32-bit
// remainder -2147483648 % -1; as floats it is 0.
float4 ps_main(float2 uv : TEXCOORD0) : COLOR {
    int x = -2147483648;
    int y = -1;
    return x % y;
}
