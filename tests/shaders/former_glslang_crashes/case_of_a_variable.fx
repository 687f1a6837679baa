// expect: error: case value must be a literal integer
// glslang crashed on this one: a case given a variable reached the translation.
float4 ps_main(float2 uv : TEXCOORD0) : COLOR {
    int i = uv.x * 4;
    int j = 2;
    switch (i) {
    case j:
        return 1;
    }
    return 0;
}
