// What compiled HLSL computes, drawn by the real device into a float target
// and read back: each case is a shader, the float constants it reads and the
// value that Direct3D 9's documentation, or tests on Windows, give for it.
#include <cmath>
#include <string>
#include <vector>

#include "tests/gl/device_test_support.h"

namespace {

struct Float4 {
    float x, y, z, w;
};

struct Case {
    const char* what;
    // Globals, then the body of main, which returns a float4; c[0] to c[7]
    // are the constant registers c0 to c7.
    const char* globals;
    const char* body;
    std::vector<Float4> constants;
    Float4 expected;
    float tolerance = 0;  // per component, absolute; 0: exactly
};

constexpr float kPi = 3.14159265f;

class HlslSemanticsTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        makeTarget(2, 2, D3DFMT_A32B32G32R32F, &texture_, &surface_);
    }

    // The value the first pixel of a full-target pass gets.
    bool draw(const Case& c, Float4* out) {
        std::string hlsl = std::string(c.globals) + "\nfloat4 main(float2 uv : TEXCOORD0) : COLOR {\n" + c.body +
                           "\n}\n";
        IDirect3DPixelShader9* shader = pixelShader(hlsl);
        if (!shader) return false;
        std::vector<Float4> registers(8, Float4{0, 0, 0, 0});
        for (size_t i = 0; i < c.constants.size() && i < registers.size(); ++i) registers[i] = c.constants[i];
        EXPECT_EQ(D3D_OK, device_->SetPixelShaderConstantF(0, &registers[0].x, UINT(registers.size())));
        EXPECT_EQ(D3D_OK, device_->BeginScene());
        pass(surface_, shader, 2, 2);
        EXPECT_EQ(D3D_OK, device_->EndScene());
        std::vector<float> rgba = pixelsOf(surface_);
        if (rgba.size() < 4) return false;
        *out = Float4{rgba[0], rgba[1], rgba[2], rgba[3]};
        return true;
    }

    void check(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            Float4 got{};
            if (!draw(c, &got)) continue;
            const float* g = &got.x;
            const float* e = &c.expected.x;
            for (int i = 0; i < 4; ++i) {
                bool same = std::isnan(e[i]) ? std::isnan(g[i]) : std::fabs(g[i] - e[i]) <= c.tolerance;
                EXPECT_TRUE(same) << "component " << i << " is " << g[i] << ", not " << e[i] << "\n"
                                  << c.globals << "\n" << c.body;
            }
        }
    }

    IDirect3DTexture9* texture_ = nullptr;
    IDirect3DSurface9* surface_ = nullptr;
};

const char* kRegisters = "float4 c[8] : register(c0);";

// The documentation of fmod: x = i * y + f, with i an integer and f of the
// sign of x; % on floats is the same remainder. Tests on Windows show
// fmod(-0.5, 6.5) = -0.5 and fmod(1.1, 0.3) = 0.2.
TEST_F(HlslSemanticsTest, RemaindersTakeTheSignOfTheDividend) {
    check({
        {"fmod of constants", "", "return float4(fmod(-0.5, 6.5), fmod(7, -3), fmod(-5, 3), -42.0 % 5.0);", {},
         {-0.5f, 1, -2, -2}},
        {"fmod of registers", kRegisters, "return float4(fmod(c[0].x, c[0].y), fmod(c[1].x, c[1].y), 0, 0);",
         {{-0.5f, 6.5f, 0, 0}, {1.1f, 0.3f, 0, 0}},
         {-0.5f, 0.2f, 0, 0},
         4e-7f},
        {"fmod of a vector by a scalar", kRegisters, "return float4(fmod(c[0].xy, c[0].z), 0, 0);",
         {{-0.5f, 6.5f, 2, 0}},
         {-0.5f, 0.5f, 0, 0}},
        {"% on registers, either sign", kRegisters, "return c[0] % c[1];",
         {{-42, 42, -7, 7.5f}, {5, -5, -3, 2}},
         {-2, 2, -1, 1.5f}},
        {"%= on a float", kRegisters, "float w = c[0].x; w %= c[0].y; return w;", {{-5.5f, 2, 0, 0}},
         {-1.5f, -1.5f, -1.5f, -1.5f}},
        {"fmod of a matrix", kRegisters,
         "float2x2 m = float2x2(c[0].xy, c[0].zw); float2x2 r = fmod(m, 3); return float4(r[0], r[1]);",
         {{-4, 5, -7.5f, 8}},
         {-1, 2, -1.5f, 2}},
    });
}

// The documentation of lit: ambient 1, diffuse max(n.l, 0), specular
// (n.h)^m unless n.l or n.h is negative, w 1. Tests on Windows show
// lit(1.2, 2, 3) = (1, 1.2, 8, 1).
TEST_F(HlslSemanticsTest, LitRaisesTheSpecularTermToThePower) {
    check({
        {"lit(1.2, 2, 3)", kRegisters, "return lit(c[0].x, c[0].y, c[0].z);", {{1.2f, 2, 3, 0}}, {1, 1.2f, 8, 1},
         2e-6f},
        {"lit(0.5, 0.5, 2)", kRegisters, "return lit(c[0].x, c[0].y, c[0].z);", {{0.5f, 0.5f, 2, 0}},
         {1, 0.5f, 0.25f, 1}, 1e-6f},
        {"a negative n.l", kRegisters, "return lit(c[0].x, c[0].y, c[0].z);", {{-0.1f, 10, 0, 0}}, {1, 0, 0, 1}},
        {"a negative n.h", kRegisters, "return lit(c[0].x, c[0].y, c[0].z);", {{1.2f, -0.1f, 0, 0}},
         {1, 1.2f, 0, 1}},
        {"lit of constants", "", "return lit(1.2, 2, 3) + lit(1.2, 2, 3);", {}, {2, 2.4f, 16, 2}, 4e-6f},
    });
}

// atan2(y, x) is the angle of (x, y) in [-pi, pi]. Tests on Windows show
// that a zero of either sign is taken as +0: atan2(-0, -1) is pi, not -pi.
TEST_F(HlslSemanticsTest, Atan2TakesZeroOfEitherSignAsPositive) {
    check({
        {"the four quadrants", kRegisters, "return atan2(c[0], c[1]);",
         {{1, 5, -3, -1}, {1, -5, -3, 0}},
         {kPi / 4, 3 * kPi / 4, -3 * kPi / 4, -kPi / 2}, 2e-5f},
        {"signed zeros", kRegisters, "return atan2(c[0], c[1]);",
         {{0, -0.0f, 1e9f, 1e9f}, {-1, -1, 0, -0.0f}},
         {kPi, kPi, kPi / 2, kPi / 2}, 2e-5f},
        {"signed zeros of constants", "", "return float4(atan2(-0.0, -1.0), atan2(0.0, -1.0), atan2(1, -0.0), 0);",
         {}, {kPi, kPi, kPi / 2, 0}, 2e-5f},
    });
}

}  // namespace
