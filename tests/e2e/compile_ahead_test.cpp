// A load's compiles run at once, and a save starts them before F5: the
// console still tells the load's first failure as the program's load finds
// it, entry point by entry point, and tovu still ends, as it should, while a
// compile that a save started is running.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/e2e/helper_processes.h"
#include "tests/e2e/picture_checks.h"
#include "tests/e2e/shader_fixtures.h"
#include "tests/e2e/tovu_session.h"

namespace tovu::test {
namespace {

const char* const kLoaded = "Load Shader.";

// ps_main compiles; ps_main_f and ts_main do not, each missing. The load
// stops at ps_main_f, so its fault is the one told, though the three
// compiles run at once and any of them may end first.
const char* const kTwoMissing =
    "sampler2D scene : register(s0);\n"
    "float4 ps_main(float2 uv : TEXCOORD0) : COLOR { return float4(uv, 0, 1); }\n";

TEST(CompileAhead, TheConsoleTellsTheFirstFailureOfTheLoadInItsOrder) {
    TovuSession tovu(gradientShaders());
    ASSERT_TRUE(tovu.waitForWindow()) << tovu.report("ahead-faults");
    ASSERT_TRUE(tovu.waitForConsoleLines(kLoaded, 1)) << tovu.report("ahead-faults");
    // Each of the load's three compiles has a helper of its own.
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (compileHelpersOf(tovu.process().pid()).size() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(compileHelpersOf(tovu.process().pid()).size(), 3u);

    tovu.directory().writeFile("main.fx", kTwoMissing);
    tovu.desktop().tapKey("F5");
    ASSERT_TRUE(tovu.waitForConsole([](const std::string& text) { return text.find("Error : ") != std::string::npos; }))
        << tovu.report("ahead-faults");
    // A moment for any line that should not come.
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(
        nonEmptyLines(tovu.console()),
        (std::vector<std::string>{kLoaded, "Error : main.fx(1,1): error X3501: 'ps_main_f': entrypoint not found"}))
        << tovu.report("ahead-faults");

    // Mended, the next F5 loads it whole.
    tovu.directory().writeFile("main.fx", gradientShaders());
    tovu.desktop().tapKey("F5");
    ASSERT_TRUE(tovu.waitForConsoleLines(kLoaded, 2)) << tovu.report("ahead-faults-mended");
    EXPECT_TRUE(tovu.waitForPicture([](const Screenshot& shot) {
        return showsEverywhere(shot, [](int i, int j) { return gradientPixel(i, j); });
    })) << tovu.report("ahead-faults-mended");
}

// Each compile of this file expands 2^19 terms, a second or more of work
// for the helper: the compile that its save starts still runs at Escape.
std::string slowShaders() {
    std::string source = "#define X0 1.0\n";
    for (int i = 1; i <= 19; ++i)
        source +=
            "#define X" + std::to_string(i) + " (X" + std::to_string(i - 1) + "+X" + std::to_string(i - 1) + ")\n";
    return source + "float4 ps_main(float2 uv : TEXCOORD0) : COLOR { return X19 * 0.0 + 0.5; }\n" +
           "float4 ps_main_f(float2 uv : TEXCOORD0) : COLOR { return 1.0; }\n" + kPlainTextureShader;
}

TEST(CompileAhead, EscapeEndsTovuWhileACompileThatASaveStartedRuns) {
    TovuSession tovu(gradientShaders());
    ASSERT_TRUE(tovu.waitForWindow()) << tovu.report("ahead-exit");
    ASSERT_TRUE(tovu.waitForConsoleLines(kLoaded, 1)) << tovu.report("ahead-exit");
    tovu.directory().writeFile("main.fx", slowShaders());
    std::this_thread::sleep_for(300ms);
    tovu.desktop().focus(tovu.window());
    tovu.desktop().tapKey("Escape");
    std::optional<ExitStatus> status = tovu.waitForExit();
    ASSERT_TRUE(status) << tovu.report("ahead-exit");
    EXPECT_TRUE(status->exited && status->code == 0) << status->code << "\n" << tovu.report("ahead-exit");
    // A save alone loads nothing.
    EXPECT_EQ(nonEmptyLines(tovu.console()), std::vector<std::string>{kLoaded}) << tovu.report("ahead-exit");
}

}  // namespace
}  // namespace tovu::test
