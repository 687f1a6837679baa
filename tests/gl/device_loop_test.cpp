// Loops run as shader model 3 runs them: a loop's body at most 255 times
// each time the loop is entered (the count register of rep and loop holds 0
// to 255), whether its bound is a constant above that or known only at run
// time; loops nested in it count on their own.
#include "tests/gl/device_test_support.h"

namespace {

constexpr UINT kSide = 4;

struct LoopCase {
    const char* what;
    const char* body;  // statements of main that leave the result in n; c is c0
    float c0[4];
    float expected;
};

class DeviceLoopTest : public DeviceTest {};

TEST_F(DeviceLoopTest, ALoopRunsItsBodyAtMost255TimesPerEntry) {
    const LoopCase cases[] = {
        {"a constant bound of 255", "for (int i = 0; i < 255; i++) n += c.x;", {1, 0, 0, 0}, 255},
        {"a constant bound of 256", "for (int i = 0; i < 256; i++) n += c.x;", {1, 0, 0, 0}, 255},
        {"a bound read at run time, below the limit", "for (int i = 0; i < c.y; i++) n += c.x;", {1, 100, 0, 0}, 100},
        {"a bound read at run time, above the limit", "for (int i = 0; i < c.y; i++) n += c.x;", {1, 300, 0, 0}, 255},
        {"the counter after a capped loop", "int i = 0; for (; i < c.y; i++) {} n = i;", {1, 1000, 0, 0}, 255},
        {"a loop left by a break only, which is kept from before the loop",
         "n = 7; while (true) { if (c.x > 1) { n = 1; break; } }",
         {1, 0, 0, 0},
         7},
        {"a break before the limit", "while (true) { if (n >= c.z) break; n += 1; }", {1, 0, 10, 0}, 10},
        {"nested loops each count on their own",
         "for (int i = 0; i < c.y; i++) for (int j = 0; j < c.y; j++) n += c.x;",
         {1, 20, 0, 0},
         400},
        {"a loop entered again counts from zero",
         "for (int i = 0; i < 2; i++) for (int j = 0; j < c.y; j++) n += c.x;",
         {1, 300, 0, 0},
         510},
        {"a do-while", "do { n += c.x; } while (n < c.y);", {1, 1000, 0, 0}, 255},
        {"a hundred million iterations that never break",
         "for (int i = 0; i < 100000000; i++) { if (c.y > 1) break; n += c.x; }",
         {1, 0, 0, 0},
         255},
    };
    IDirect3DTexture9* texture = nullptr;
    IDirect3DSurface9* surface = nullptr;
    makeTarget(kSide, kSide, D3DFMT_A32B32G32R32F, &texture, &surface);
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string hlsl = std::string(
                               "float4 c : register(c0);\n"
                               "float4 main() : COLOR {\n"
                               "    float n = 0;\n    ") +
                           c.body + "\n    return float4(n, 0, 0, 1);\n}\n";
        IDirect3DPixelShader9* shader = pixelShader(hlsl);
        if (!shader) continue;
        EXPECT_EQ(c.expected, pixelOfPass(surface, kSide, shader, c.c0)[0]);
    }
}

}  // namespace
