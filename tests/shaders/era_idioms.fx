// Direct3D 9 pixel-shader idioms: VPOS, an untyped sampler read as a volume,
// tex2Dlod, half, an output struct, a static const array.
sampler Scene : register(s0);
sampler Volume : register(s2);

static const float Weights[3] = { 0.25, 0.5, 0.25 };

struct PixelOut {
    float4 colour : COLOR0;
};

PixelOut ps_main(float2 uv : TEXCOORD0, float2 pixel : VPOS) {
    PixelOut result;
    half4 blurred = 0;
    for (int i = 0; i < 3; ++i)
        blurred += Weights[i] * tex2Dlod(Scene, float4(uv + float2(i - 1, 0) / 1280.0, 0, 0));
    half depth = tex3D(Volume, float3(uv, frac(pixel.x / 64.0))).r;
    result.colour = blurred * depth;
    return result;
}
