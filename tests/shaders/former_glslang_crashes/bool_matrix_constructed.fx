// expect: compiles
// glslang crashed on this one (signal 11): its matrix constructor read the
// width of the component type, and a bool has none.
float4 ps_main(float2 uv : TEXCOORD0) : COLOR {
    bool2x2 b = bool2x2(uv.xyxy > 0.5);
    bool2x2 c = bool2x2(uv.x, 0, 1, uv.y);
    return float4(b[0], c[1]);
}
