// Included by broken_include.fx.
float4 helper(float2 uv) {
    return float4(uv, 0, 1) * undeclaredScale;
}
