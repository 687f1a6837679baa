// An effect file as the tools of the time wrote it: textures and sampler
// states, annotations, fixed-point types, a technique block.
texture NoiseMap < string ResourceName = "noise.dds"; string UIName = "Noise"; >;

sampler NoiseSampler : register(s1) = sampler_state {
    Texture = <NoiseMap>;
    MinFilter = Linear;
    MagFilter = Linear;
    AddressU = Wrap;
};

float Time : register(c0);
float4 Tint < string UIWidget = "Color"; > = float4(1.0, 0.5, 0.25, 1.0);

fixed4 darken(fixed4 colour, fixed amount) {
    return colour * (1.0 - amount);
}

float4 ps_main(float2 uv : TEXCOORD0) : COLOR {
    fixed4 noise = tex2D(NoiseSampler, uv + Time);
    return darken(noise * Tint, 0.25);
}

technique Main < string Description = "the one technique"; > {
    pass P0 {
        AlphaBlendEnable = false;
        PixelShader = compile ps_3_0 ps_main();
    }
}
