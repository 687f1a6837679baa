// Broken on purpose: effect syntax above the fault, which must keep its
// line (9) for all that the pre-pass removes.
texture Unused;
sampler S = sampler_state {
    Texture = <Unused>;
};

float4 ps_main(float2 uv : TEXCOORD0) : COLOR {
    return tex2D(S, uv) + missing;
}
