// Broken on purpose: the semicolon after line 5 is missing, which the
// compiler finds where the next statement starts (line 6).
float4 ps_main(float2 uv : TEXCOORD0) : COLOR {
    float4 colour = float4(uv, 0, 1);
    colour *= 2.0
    return colour;
}
