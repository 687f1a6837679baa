// A texture shader of the tx_1_0 kind: the texel centre and texel size in,
// the texel's value out.
float4 ts_position(float3 position : POSITION, float3 texelSize : PSIZE) : COLOR {
    return float4(position, texelSize.x);
}

float4 ts_size(float3 position : POSITION, float3 texelSize : PSIZE) : COLOR {
    return float4(texelSize.x * 32.0, position.y, 0, 1);
}
