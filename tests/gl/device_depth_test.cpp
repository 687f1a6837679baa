// Direct3D 9's default depth state over the automatic D16 buffer: test
// less-or-equal, writes on. The device skips GL's test for draws at depth 0
// once the buffer is known to hold 0 everywhere; each case here is a way to
// leave part of the buffer above 0 that must not pass for "known".
#include <functional>
#include <utility>

#include "tests/gl/device_test_support.h"

namespace {

struct ScreenVertex {
    float x, y, z, rhw, u, v;
};

constexpr float kFirst = 1.0f, kSecond = 2.0f, kBehind = 3.0f;

class DeviceDepthTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        flat_ = pixelShader(
            "float4 colour : register(c0);\n"
            "float4 main(float2 uv : TEXCOORD0) : COLOR { return colour; }\n");
        cutLeft_ = pixelShader(
            "float4 colour : register(c0);\n"
            "float4 main(float2 uv : TEXCOORD0) : COLOR { clip(uv.x - 0.5); return colour; }\n");
        farDepth_ = pixelShader(
            "float4 colour : register(c0);\n"
            "float4 main(float2 uv : TEXCOORD0, out float depth : DEPTH) : COLOR {\n"
            "    depth = 0.75;\n"
            "    return colour;\n"
            "}\n");
        ASSERT_TRUE(flat_ && cutLeft_ && farDepth_);
        makeTarget(kWidth, kHeight, D3DFMT_A32B32G32R32F, &texture_, &target_);
        ASSERT_EQ(D3D_OK, device_->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1));
        ASSERT_EQ(D3D_OK, device_->BeginScene());
    }

    // A strip over the pixel rectangle [left, right) x [top, bottom), in the
    // program's corner order (clockwise, kept) or the reverse (culled).
    void draw(IDirect3DPixelShader9* shader, float colour, float z, UINT left = 0, UINT top = 0, UINT right = kWidth,
              UINT bottom = kHeight, bool clockwise = true) {
        float x0 = float(left) - 0.5f, y0 = float(top) - 0.5f;
        float x1 = float(right) - 0.5f, y1 = float(bottom) - 0.5f;
        ScreenVertex quad[4] = {{x0, y0, z, 1, 0, 0}, {x1, y0, z, 1, 1, 0}, {x0, y1, z, 1, 0, 1}, {x1, y1, z, 1, 1, 1}};
        if (!clockwise) std::swap(quad[1], quad[2]);
        const float constant[4] = {colour, 0, 0, 1};
        ASSERT_EQ(D3D_OK, device_->SetPixelShaderConstantF(0, constant, 1));
        ASSERT_EQ(D3D_OK, device_->SetPixelShader(shader));
        ASSERT_EQ(D3D_OK, device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ScreenVertex)));
    }

    void clearDepth(float z, DWORD count = 0, const D3DRECT* rects = nullptr) {
        ASSERT_EQ(D3D_OK, device_->Clear(count, rects, D3DCLEAR_ZBUFFER, 0, z, 0));
    }

    // Pixels of the program's target whose red channel is not `colour`.
    int pixelsOtherThan(float colour) {
        EXPECT_EQ(D3D_OK, device_->EndScene());
        std::vector<float> rgba = pixelsOf(target_);
        int wrong = 0;
        for (size_t i = 0; i < rgba.size(); i += 4) wrong += rgba[i] != colour;
        return wrong;
    }

    IDirect3DPixelShader9 *flat_ = nullptr, *cutLeft_ = nullptr, *farDepth_ = nullptr;
    IDirect3DTexture9* texture_ = nullptr;
    IDirect3DSurface9* target_ = nullptr;
};

TEST_F(DeviceDepthTest, NearPlaneQuadsPassEachOtherAndHideWhatLiesBehind) {
    ASSERT_EQ(D3D_OK, device_->SetRenderTarget(0, target_));
    clearDepth(1.0f);
    draw(flat_, kFirst, 0.0f);
    draw(flat_, kSecond, 0.0f);  // equal depth passes less-or-equal
    draw(flat_, kBehind, 0.5f);  // behind the zeros written above
    EXPECT_EQ(0, pixelsOtherThan(kSecond));
}

TEST_F(DeviceDepthTest, TheTestStaysWhereTheBufferMayHoldMoreThanZero) {
    // Each step leaves some of the buffer at 1 (or 0.75); then a full quad at
    // depth 0 must write its zeros there, so that the quad behind it fails
    // everywhere. Were the zeros skipped, the quad behind would show.
    IDirect3DTexture9* smallTexture = nullptr;
    IDirect3DSurface9* smallTarget = nullptr;
    makeTarget(64, 48, D3DFMT_A32B32G32R32F, &smallTexture, &smallTarget);
    const D3DRECT topLeft = {0, 0, 640, 512};
    struct Case {
        const char* name;
        std::function<void()> step;
    } cases[] = {
        {"left half at depth 0", [&] { draw(flat_, kFirst, 0.0f, 0, 0, kWidth / 2, kHeight); }},
        {"full quad whose shader discards its left half", [&] { draw(cutLeft_, kFirst, 0.0f); }},
        {"full quad whose shader writes depth 0.75", [&] { draw(farDepth_, kFirst, 0.0f); }},
        {"full quad in counter-clockwise order, culled",
         [&] { draw(flat_, kFirst, 0.0f, 0, 0, kWidth, kHeight, false); }},
        {"full quad into a target smaller than the buffer",
         [&] {
             device_->SetRenderTarget(0, smallTarget);
             draw(flat_, kFirst, 0.0f, 0, 0, 64, 48);
             device_->SetRenderTarget(0, target_);
         }},
        {"a clear of a rectangle to 0", [&] { clearDepth(0.0f, 1, &topLeft); }},
        {"full quad at 0, then a clear to 1",
         [&] {
             draw(flat_, kFirst, 0.0f);
             clearDepth(1.0f);
         }},
        {"full quad at 0, then a clear of a rectangle to 1",
         [&] {
             draw(flat_, kFirst, 0.0f);
             clearDepth(1.0f, 1, &topLeft);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(D3D_OK, device_->SetRenderTarget(0, target_));
        clearDepth(1.0f);
        c.step();
        draw(flat_, kSecond, 0.0f);
        draw(flat_, kBehind, 0.5f);
        EXPECT_EQ(0, pixelsOtherThan(kSecond));
        ASSERT_EQ(D3D_OK, device_->BeginScene());
    }
}

}  // namespace
