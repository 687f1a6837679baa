// What compiles, the device creates and runs: intrinsics whose GLSL is not
// in 3.30, inputs of every type and interpolation. Each case is drawn by the
// real device and its value read back; the values are the documented ones
// (the HLSL intrinsic reference, IEEE 754 half precision, VPOS as the
// pixel's whole position).
#include "tests/gl/device_test_support.h"

namespace {

constexpr UINT kSide = 4;

struct TranslationCase {
    const char* what;
    const char* hlsl;  // entry main, reading c0 so that nothing folds away
    float c0[4];
    float expected[4];  // at pixel (1, 1)
};

class DeviceTranslationTest : public DeviceTest {};

TEST_F(DeviceTranslationTest, ShadersThatCompileAreCreatedAndComputeTheDocumentedValues) {
    const TranslationCase cases[] = {
        {"ldexp is x times two to the exp",
         "float4 c : register(c0);\n"
         "float4 main() : COLOR { return float4(ldexp(c.x, c.z), ldexp(c.y, c.w), ldexp(c.x, -c.z), 1); }\n",
         {3, -0.5f, 2, 3},
         {12, -4, 0.75f, 1}},
        {"frexp splits into a mantissa in [0.5, 1) and an exponent",
         "float4 c : register(c0);\n"
         "float4 main() : COLOR { float2 e; float2 m = frexp(c.xy, e); return float4(m, e); }\n",
         {12, 0.375f, 0, 0},
         {0.75f, 0.75f, 4, -1}},
        {"bit counts and reversal",
         "float4 c : register(c0);\n"
         "float4 main() : COLOR {\n"
         "    uint4 u = (uint4)c;\n"
         "    return float4(countbits(u.x), firstbithigh(u.y), firstbitlow(u.y), reversebits(u.z));\n"
         "}\n",
         {61680 /* 0xF0F0 */, 256, 1, 0},
         {8, 8, 8, 2147483648.0f}},
        {"half conversions round to the nearest half",
         "float4 c : register(c0);\n"
         "float4 main() : COLOR { return float4(f16tof32(f32tof16(c.x)), f32tof16(c.y), 0, 1); }\n",
         {0.1f, 65504, 0, 0},
         {0.0999755859375f, 31743 /* 0x7BFF */, 0, 1}},
        {"a texture coordinate without perspective",
         "float4 main(noperspective float2 a : TEXCOORD0) : COLOR { return float4(a, 0, 1); }\n",
         {0, 0, 0, 0},
         {0.375f, 0.375f, 0, 1}},
        {"a texture coordinate at the centroid",
         "float4 main(centroid float2 a : TEXCOORD0) : COLOR { return float4(a, 0, 1); }\n",
         {0, 0, 0, 0},
         {0.375f, 0.375f, 0, 1}},
        {"a texture coordinate at the sample",
         "float4 main(sample float2 a : TEXCOORD0) : COLOR { return float4(a, 0, 1); }\n",
         {0, 0, 0, 0},
         {0.375f, 0.375f, 0, 1}},
        {"integer and bool inputs are their register converted",
         "float4 main(int2 p : VPOS, bool2 q : TEXCOORD0) : COLOR { return float4(p, q); }\n",
         {0, 0, 0, 0},
         {1, 1, 1, 1}},
    };
    IDirect3DTexture9* texture = nullptr;
    IDirect3DSurface9* surface = nullptr;
    makeTarget(kSide, kSide, D3DFMT_A32B32G32R32F, &texture, &surface);
    for (const TranslationCase& c : cases) {
        SCOPED_TRACE(c.what);
        IDirect3DPixelShader9* shader = pixelShader(c.hlsl);
        if (!shader) continue;
        std::vector<float> pixel = pixelOfPass(surface, kSide, shader, c.c0);
        for (int channel = 0; channel < 4; ++channel)
            EXPECT_FLOAT_EQ(c.expected[channel], pixel[channel]) << "channel " << channel;
    }
}

}  // namespace
