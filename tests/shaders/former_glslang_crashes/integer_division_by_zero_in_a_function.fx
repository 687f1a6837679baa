// expect: compiles
// glslang's optimizer crashed on this one (signal 8): the division is by a
// zero only once the function is inlined, where no compile-time check sees
// it. As floats, 7 / 0 is infinite and -2147483648 / -1 is 2147483648.
int divide(int a, int b) { return a / b; }

float4 ps_main(float2 uv : TEXCOORD0) : COLOR {
    return divide(7, 0) + divide(-2147483648, -1);
}
