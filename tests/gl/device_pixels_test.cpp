// What a pass's shader sees at each pixel: texture coordinates and VPOS by
// Direct3D 9's pixel-centre rule, row order and float range between passes,
// the constant registers, and the fixed-function stage.
#include <cmath>

#include "tests/gl/device_test_support.h"

namespace {

// Interpolation works on the whole [0, 1] span, so its error is one float
// step of 1.0 at most, not one step of the (much finer) value itself.
constexpr float kCoordinateStep = 1.0f / (1 << 23);

const char* kCoordinatesShader =
    "float4 main(float2 uv : TEXCOORD0, float2 vpos : VPOS) : COLOR { return float4(uv, vpos); }\n";

class DevicePixelTest : public DeviceTest {};

TEST_F(DevicePixelTest, EveryPixelGetsDirect3DTexcoordAndVposInTargetsOfAnySize) {
    IDirect3DPixelShader9* shader = pixelShader(kCoordinatesShader);
    ASSERT_NE(nullptr, shader);
    struct Size {
        UINT width, height;
    };
    // The program's size first, then others on the same device: the mapping
    // must follow the target, not the back buffer.
    for (Size size : {Size{kWidth, kHeight}, Size{64, 48}, Size{3, 1}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        IDirect3DTexture9* texture = nullptr;
        IDirect3DSurface9* surface = nullptr;
        makeTarget(size.width, size.height, D3DFMT_A32B32G32R32F, &texture, &surface);
        ASSERT_EQ(D3D_OK, device_->BeginScene());
        pass(surface, shader, size.width, size.height);
        ASSERT_EQ(D3D_OK, device_->EndScene());
        std::vector<float> rgba = pixelsOf(surface);
        ASSERT_EQ(size_t(size.width) * size.height * 4, rgba.size());
        int wrongVpos = 0;
        float worstError = 0;
        for (UINT j = 0; j < size.height; ++j) {
            for (UINT i = 0; i < size.width; ++i) {
                const float* p = &rgba[(size_t(j) * size.width + i) * 4];
                float u = (float(i) + 0.5f) / float(size.width), v = (float(j) + 0.5f) / float(size.height);
                worstError = std::max(worstError, std::max(std::fabs(p[0] - u), std::fabs(p[1] - v)));
                if (p[2] != float(i) || p[3] != float(j)) {
                    if (wrongVpos++ == 0)
                        ADD_FAILURE() << "VPOS at (" << i << ", " << j << ") is (" << p[2] << ", " << p[3] << ")";
                }
            }
        }
        EXPECT_EQ(0, wrongVpos);
        EXPECT_LE(worstError, kCoordinateStep) << "texture coordinates off by more than one float step";
        // The corners by name: Direct3D's row 0 is the top, a half texel in.
        EXPECT_NEAR(0.5f / float(size.width), rgba[0], kCoordinateStep);
        EXPECT_NEAR(0.5f / float(size.height), rgba[1], kCoordinateStep);
        size_t last = (size_t(size.width) * size.height - 1) * 4;
        EXPECT_NEAR(1.0f - 0.5f / float(size.width), rgba[last], kCoordinateStep);
        EXPECT_NEAR(1.0f - 0.5f / float(size.height), rgba[last + 1], kCoordinateStep);
        EXPECT_EQ(float(size.width - 1), rgba[last + 2]);
        EXPECT_EQ(float(size.height - 1), rgba[last + 3]);
    }
}

TEST_F(DevicePixelTest, SecondPassReadsFirstPassTexelsUnflippedWithFloatRangeKept) {
    // Negative, above one, row- and column-dependent: a flip, a clamp or an
    // 8-bit detour all show.
    IDirect3DPixelShader9* scene = pixelShader(
        "float4 main(float2 vpos : VPOS) : COLOR {\n"
        "    return float4(vpos.x - 640.0, vpos.y * 3.5, -0.125, 1000000.0);\n"
        "}\n");
    IDirect3DPixelShader9* finalShader = pixelShader(
        "sampler2D scene : register(s0);\n"
        "float4 main(float2 uv : TEXCOORD0) : COLOR { return tex2D(scene, uv); }\n");
    ASSERT_TRUE(scene && finalShader);
    IDirect3DTexture9 *sceneTexture = nullptr, *copyTexture = nullptr;
    IDirect3DSurface9 *sceneSurface = nullptr, *copySurface = nullptr;
    makeTarget(kWidth, kHeight, D3DFMT_A32B32G32R32F, &sceneTexture, &sceneSurface);
    makeTarget(kWidth, kHeight, D3DFMT_A32B32G32R32F, &copyTexture, &copySurface);
    ASSERT_EQ(D3D_OK, device_->BeginScene());
    pass(sceneSurface, scene, kWidth, kHeight);
    ASSERT_EQ(D3D_OK, device_->SetTexture(0, sceneTexture));
    pass(copySurface, finalShader, kWidth, kHeight);
    ASSERT_EQ(D3D_OK, device_->EndScene());
    std::vector<float> rgba = pixelsOf(copySurface);
    int wrong = 0;
    for (UINT j = 0; j < kHeight; ++j) {
        for (UINT i = 0; i < kWidth; ++i) {
            const float* p = &rgba[(size_t(j) * kWidth + i) * 4];
            if (p[0] != float(i) - 640.0f || p[1] != float(j) * 3.5f || p[2] != -0.125f || p[3] != 1e6f) {
                if (wrong++ == 0)
                    ADD_FAILURE() << "pixel (" << i << ", " << j << ") reads (" << p[0] << ", " << p[1] << ", " << p[2]
                                  << ", " << p[3] << ")";
            }
        }
    }
    EXPECT_EQ(0, wrong);
    device_->SetTexture(0, nullptr);
}

TEST_F(DevicePixelTest, ConstantRegistersReachTheNamedRegistersWithTheValuesOfTheCall) {
    IDirect3DPixelShader9* shader = pixelShader(
        "float4 time : register(c0);\n"
        "float4 middle : register(c5);\n"
        "float4 last : register(c63);\n"
        "float4 main(float2 vpos : VPOS) : COLOR {\n"
        "    return vpos.x < 0.5 ? time : (vpos.x < 1.5 ? middle : last);\n"
        "}\n");
    ASSERT_NE(nullptr, shader);
    IDirect3DTexture9* texture = nullptr;
    IDirect3DSurface9* surface = nullptr;
    makeTarget(3, 1, D3DFMT_A32B32G32R32F, &texture, &surface);
    float block[64][4];
    for (int r = 0; r < 64; ++r)
        for (int c = 0; c < 4; ++c) block[r][c] = float(r * 10 + c);
    ASSERT_EQ(D3D_OK, device_->SetPixelShaderConstantF(0, block[0], 64));
    // The device took its copy at the call; this change must not reach it.
    block[5][0] = -1.0f;
    ASSERT_EQ(D3D_OK, device_->BeginScene());
    pass(surface, shader, 3, 1);
    std::vector<float> first = pixelsOf(surface);
    const std::vector<float> expected = {0, 1, 2, 3, 50, 51, 52, 53, 630, 631, 632, 633};
    EXPECT_EQ(expected, first);
    // A later upload reaches the same program on its next draw.
    const float moved[4] = {7.5f, -7.5f, 0.25f, 1e-3f};
    ASSERT_EQ(D3D_OK, device_->SetPixelShaderConstantF(5, moved, 1));
    pass(surface, shader, 3, 1);
    ASSERT_EQ(D3D_OK, device_->EndScene());
    std::vector<float> second = pixelsOf(surface);
    ASSERT_EQ(12u, second.size());
    EXPECT_EQ(std::vector<float>(moved, moved + 4), std::vector<float>(second.begin() + 4, second.begin() + 8));
    float readBack[4] = {};
    ASSERT_EQ(D3D_OK, device_->GetPixelShaderConstantF(5, readBack, 1));
    EXPECT_EQ(std::vector<float>(moved, moved + 4), std::vector<float>(readBack, readBack + 4));
    // 224 registers: the last one is there, one past it is not.
    EXPECT_EQ(D3D_OK, device_->SetPixelShaderConstantF(223, moved, 1));
    EXPECT_EQ(D3DERR_INVALIDCALL, device_->SetPixelShaderConstantF(223, block[0], 2));
    EXPECT_EQ(D3DERR_INVALIDCALL, device_->SetPixelShaderConstantF(0, nullptr, 1));
}

TEST_F(DevicePixelTest, NullPixelShaderIsStageZeroTextureTimesVertexColourOrTheColourAlone) {
    struct ColouredVertex {
        float x, y, z, rhw;
        D3DCOLOR color;
        float u, v;
    };
    IDirect3DTexture9 *source = nullptr, *target = nullptr;
    IDirect3DSurface9 *sourceSurface = nullptr, *targetSurface = nullptr;
    makeTarget(2, 2, D3DFMT_A32B32G32R32F, &source, &sourceSurface);
    makeTarget(2, 2, D3DFMT_A32B32G32R32F, &target, &targetSurface);
    const D3DCOLOR colour = D3DCOLOR_ARGB(0x80, 0xFF, 0x33, 0x00);
    const ColouredVertex quad[4] = {{-0.5f, -0.5f, 0, 1, colour, 0, 0},
                                    {1.5f, -0.5f, 0, 1, colour, 1, 0},
                                    {-0.5f, 1.5f, 0, 1, colour, 0, 1},
                                    {1.5f, 1.5f, 0, 1, colour, 1, 1}};
    ASSERT_EQ(D3D_OK, device_->BeginScene());
    ASSERT_EQ(D3D_OK, device_->SetPixelShader(nullptr));
    // No texture: the vertex colour itself.
    ASSERT_EQ(D3D_OK, device_->SetRenderTarget(0, sourceSurface));
    ASSERT_EQ(D3D_OK, device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1));
    ASSERT_EQ(D3D_OK, device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ColouredVertex)));
    std::vector<float> plain = pixelsOf(sourceSurface);
    ASSERT_EQ(16u, plain.size());
    EXPECT_NEAR(1.0f, plain[0], 1e-6);
    EXPECT_NEAR(0x33 / 255.0f, plain[1], 1e-6);
    EXPECT_NEAR(0.0f, plain[2], 1e-6);
    EXPECT_NEAR(0x80 / 255.0f, plain[3], 1e-6);
    // With that texture at stage 0: colour modulated, alpha the texture's.
    ASSERT_EQ(D3D_OK, device_->SetTexture(0, source));
    ASSERT_EQ(D3D_OK, device_->SetRenderTarget(0, targetSurface));
    ASSERT_EQ(D3D_OK, device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ColouredVertex)));
    ASSERT_EQ(D3D_OK, device_->EndScene());
    std::vector<float> modulated = pixelsOf(targetSurface);
    ASSERT_EQ(16u, modulated.size());
    EXPECT_NEAR(1.0f, modulated[0], 1e-6);
    EXPECT_NEAR((0x33 / 255.0f) * (0x33 / 255.0f), modulated[1], 1e-6);
    EXPECT_NEAR(0.0f, modulated[2], 1e-6);
    EXPECT_NEAR(0x80 / 255.0f, modulated[3], 1e-6);
    device_->SetTexture(0, nullptr);
}

}  // namespace
