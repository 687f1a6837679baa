// A load that the GL driver would take long over, as the user sees it: an
// array that shader model 3 cannot index is refused by the compile at its
// line in an instant, and what does reach the driver and keeps it busy is
// said on standard error while it runs.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/shader_fixtures.h"
#include "tests/e2e/tovu_session.h"

namespace tovu::test {
namespace {

// The final pass and the texture shader of the gradient set, after a ps_main
// of the test's own.
std::string withScenePass(const std::string& scene) {
    return scene +
           "sampler2D scene : register(s0);\n"
           "float4 ps_main_f(float2 uv : TEXCOORD0) : COLOR { return tex2D(scene, uv) * 0.5; }\n" +
           kPlainTextureShader;
}

// 20,000 constants read at an index known only at run time: they would have
// to be in the 224 float constant registers. Given to Mesa with a cold
// shader cache, the load froze for 31 s before the first line.
std::string shadersWithAHugeIndexedArray() {
    std::string values;
    for (int i = 0; i < 20000; ++i) values += (i ? "," : "") + std::to_string(i % 7);
    return withScenePass("static const float S[20000] = {" + values +
                         "};\n"
                         "float4 ps_main(float2 uv : TEXCOORD0) : COLOR { return S[int(uv.x * 20000)]; }\n");
}

TEST(Load, AnArrayBeyondTheConstantRegistersIsRefusedAtItsLineAtOnce) {
    TovuSession tovu(shadersWithAHugeIndexedArray());
    ASSERT_TRUE(tovu.waitForWindow()) << tovu.report("huge-array");
    auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(tovu.waitForConsole([](const std::string& t) { return !nonEmptyLines(t).empty(); }))
        << tovu.report("huge-array");
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    EXPECT_EQ(nonEmptyLines(tovu.console()),
              std::vector<std::string>{"Error : main.fx(1,20): error X9000: 'S': maximum ps_3_0 constant register "
                                       "index (224) exceeded - Try reducing number of constants referenced"});
    EXPECT_LT(took.count(), 10000) << "ms from the window to the line";
    EXPECT_EQ(tovu.process().standardError(), "");
}

// Matrix products that glslang keeps as one instruction each and Mesa's
// compiler expands into dot products: 600 of them keep it busy for seconds
// (200 take it 0.8 s, 400 take 3 s, 1,000 take 21 s here) while the compile
// takes a fraction of one.
std::string shadersTheDriverTakesSecondsOver() {
    std::string body;
    for (int i = 0; i < 600; ++i)
        body += "    m = mul(m, float4x4(a.x, " + std::to_string(i % 5) + ", 0, 0, 0, a.y, 1, 0, 0, 0, 1, a.x, 0, " +
                std::to_string(i % 3) + ", 0, 1)); a = mul(a, m) * 0.5;\n";
    return withScenePass(
        "float4 ps_main(float2 uv : TEXCOORD0) : COLOR {\n"
        "    float4x4 m = float4x4(1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1);\n"
        "    float4 a = uv.xyxy;\n" +
        body + "    return a;\n}\n");
}

TEST(Load, ADriverThatTakesSecondsOverANewShaderIsSaidWhileItRuns) {
    const std::string said =
        "tovu: a load has taken more than 2 s; still running: the GL driver compiling and linking a new pixel "
        "shader. Ctrl+C ends tovu.";
    // A cold cache, as at the first load of a new shader.
    TovuSession tovu(shadersTheDriverTakesSecondsOver(), false, {{"MESA_SHADER_CACHE_DISABLE", "true"}});
    ASSERT_TRUE(tovu.waitForWindow()) << tovu.report("slow-driver");
    std::string consoleWhenSaid = "(never said)";
    auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (tovu.process().standardError().find(said) != std::string::npos) {
            consoleWhenSaid = tovu.console();
            break;
        }
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(consoleWhenSaid, "") << "said while the load runs, before its line\n" << tovu.report("slow-driver");
    ASSERT_TRUE(tovu.waitForConsoleLines("Load Shader.", 1, 90s)) << tovu.report("slow-driver");
    EXPECT_EQ(nonEmptyLines(tovu.process().standardError()), std::vector<std::string>{said});
}

}  // namespace
}  // namespace tovu::test
