// The compile helper that tovu compiles in, gone or in trouble: missing from
// beside the binary, killed from outside while idle, stopped by its memory
// limit. Whatever happens to it, tovu goes on running and says what happened.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/helper_processes.h"
#include "tests/e2e/shader_fixtures.h"
#include "tests/e2e/tovu_session.h"

namespace tovu::test {
namespace {

const char* const kLoaded = "Load Shader.";

// 5,000 nested parentheses: glslang's parser recurses until the stack is
// gone, so whatever process compiles this dies of it.
std::string shadersThatCrashTheCompiler() {
    return "float4 ps_main(float2 uv : TEXCOORD0) : COLOR { return " + std::string(5000, '(') + "1" +
           std::string(5000, ')') + "; }\n" + gradientShaders();
}

TEST(CompileHelper, MissingBesideTheBinaryIsALineAtEachLoadAndNeverACompileInTovusOwnProcess) {
    // A copy of the build that lacks the helper.
    TemporaryDirectory build;
    std::filesystem::create_directory(build.pathOf("bin"));
    std::string copy = build.pathOf("bin/tovu");
    std::filesystem::copy_file(tovuBinary(), copy);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);

    TovuSession tovu(shadersThatCrashTheCompiler(), ShellStart{"", "", copy});
    ASSERT_TRUE(tovu.waitForWindow()) << tovu.report("no-helper");
    auto errorLines = [](const std::string& text) {
        int count = 0;
        for (const std::string& line : nonEmptyLines(text)) count += line.rfind("Error : ", 0) == 0;
        return count;
    };
    ASSERT_TRUE(tovu.waitForConsole([&](const std::string& t) { return errorLines(t) >= 1; }))
        << tovu.report("no-helper");
    tovu.desktop().tapKey("F5");
    ASSERT_TRUE(tovu.waitForConsole([&](const std::string& t) { return errorLines(t) >= 2; }))
        << tovu.report("no-helper-reload");

    // The line names where the helper was looked for.
    const std::string expected = "Error : main.fx(1,1): error X9000: the compile helper " + build.path() + "/";
    std::vector<std::string> lines = nonEmptyLines(tovu.console());
    ASSERT_EQ(lines.size(), 2u) << tovu.console();
    for (const std::string& line : lines) {
        EXPECT_EQ(line.rfind(expected, 0), 0u) << line;
        EXPECT_NE(line.find("tovu-compile-worker cannot be started (No such file or directory)"), std::string::npos)
            << line;
    }
    tovu.desktop().requestClose(tovu.window());
    std::optional<ExitStatus> status = tovu.waitForExit();
    ASSERT_TRUE(status) << tovu.report("no-helper-close");
    EXPECT_TRUE(status->exited && status->code == 0) << (status->exited ? "exit " : "signal ") << status->code;
}

TEST(CompileHelper, KilledWhileIdleIsStartedAgainAndTheReloadLoads) {
    TovuSession tovu(gradientShaders());
    ASSERT_TRUE(tovu.waitForWindow()) << tovu.report("helper-killed");
    ASSERT_TRUE(tovu.waitForConsoleLines(kLoaded, 1)) << tovu.report("helper-killed");
    // One helper for each of the load's compiles that run at once.
    std::vector<pid_t> helpers = compileHelpersOf(tovu.process().pid());
    ASSERT_FALSE(helpers.empty());
    for (pid_t helper : helpers) {
        ASSERT_EQ(kill(helper, SIGKILL), 0);
        for (int i = 0; i < 200 && !isZombie(helper); ++i) std::this_thread::sleep_for(10ms);
        ASSERT_TRUE(isZombie(helper));
    }

    tovu.desktop().tapKey("F5");
    ASSERT_TRUE(tovu.waitForConsoleLines(kLoaded, 2)) << tovu.report("helper-killed-reload");
    EXPECT_EQ(nonEmptyLines(tovu.console()), (std::vector<std::string>{kLoaded, kLoaded}));
}

// Twenty-one macros, each twice the one before: the expansion of the last
// is 2^21 terms, about 15 MB of text, which the preprocessor makes (its
// limit is 16 MB) and whose parse takes more memory than the helper has.
std::string shadersOfDoublingMacros() {
    std::string source = "#define X0 1.0\n";
    for (int i = 1; i <= 21; ++i)
        source +=
            "#define X" + std::to_string(i) + " (X" + std::to_string(i - 1) + "+X" + std::to_string(i - 1) + ")\n";
    return source + "float4 ps_main(float2 uv : TEXCOORD0) : COLOR { return X21; }\n" + gradientShaders();
}

TEST(CompileHelper, ACompileThatOutgrowsTheMemoryLimitFailsWithItsOwnLine) {
#ifdef TOVU_SANITIZE
    GTEST_SKIP() << "the helper has no memory limit under AddressSanitizer (tools/tovu_compile_worker.cpp)";
#endif
    TovuSession tovu(shadersOfDoublingMacros());
    ASSERT_TRUE(tovu.waitForWindow()) << tovu.report("memory-limit");
    ASSERT_TRUE(tovu.waitForConsole([](const std::string& t) { return !nonEmptyLines(t).empty(); }))
        << tovu.report("memory-limit");
    EXPECT_EQ(
        nonEmptyLines(tovu.console()),
        std::vector<std::string>{"Error : main.fx(1,1): error X9000: the compiler ran out of memory (limit 1 GB)"});

    tovu.directory().writeFile("main.fx", gradientShaders());
    tovu.desktop().tapKey("F5");
    EXPECT_TRUE(tovu.waitForConsoleLines(kLoaded, 1)) << tovu.report("memory-limit-mended");
}

// Descriptors that tovu's parent left open (a shell's, an IDE's) are not
// the helper's: it has its socket as standard input and output, standard
// error, and nothing more.
TEST(CompileHelper, HoldsOnlyItsSocketAndStandardError) {
    TovuSession tovu(gradientShaders(), ShellStart{"exec 5</dev/null 7</dev/null 9</dev/null", "", ""});
    ASSERT_TRUE(tovu.waitForWindow()) << tovu.report("helper-descriptors");
    ASSERT_TRUE(tovu.waitForConsoleLines(kLoaded, 1)) << tovu.report("helper-descriptors");
    EXPECT_EQ(openDescriptorsOf(tovu.process().pid()).size() >= 6, true) << "tovu should hold the inherited ones";
    std::vector<pid_t> helpers = compileHelpersOf(tovu.process().pid());
    ASSERT_FALSE(helpers.empty());
    // A helper that has just been started holds the libraries' files for a
    // moment while the loader (or a sanitizer's start) reads them: what it
    // holds is judged once it settles, and a descriptor it inherited never
    // goes away by itself.
    for (pid_t helper : helpers) {
        std::vector<int> held = openDescriptorsOf(helper);
        for (auto deadline = std::chrono::steady_clock::now() + 10s;
             held != std::vector<int>{0, 1, 2} && std::chrono::steady_clock::now() < deadline;
             held = openDescriptorsOf(helper))
            std::this_thread::sleep_for(50ms);
        EXPECT_EQ(held, (std::vector<int>{0, 1, 2})) << describeDescriptorsOf(helper);
    }
}

long residentMb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6)) / 1024;
    return -1;
}

// Nineteen doubling macros: each compile of the file expands 2^19 terms and
// grows the helper to about 380 MB, which its allocator then keeps.
std::string shadersOfNineteenDoublings() {
    std::string source = "#define X0 1.0\n";
    for (int i = 1; i <= 19; ++i)
        source +=
            "#define X" + std::to_string(i) + " (X" + std::to_string(i - 1) + "+X" + std::to_string(i - 1) + ")\n";
    return source + "float4 ps_main(float2 uv : TEXCOORD0) : COLOR { return X19 * 0.0 + 0.5; }\n" +
           "float4 ps_main_f(float2 uv : TEXCOORD0) : COLOR { return 1.0; }\n" + kPlainTextureShader;
}

TEST(CompileHelper, ThatGrewPastItsLimitInACompileIsNotKeptForTheNext) {
    TovuSession tovu(shadersOfNineteenDoublings());
    ASSERT_TRUE(tovu.waitForWindow()) << tovu.report("helper-grown");
    // Three such compiles, each several seconds under the sanitizers.
    ASSERT_TRUE(tovu.waitForConsole([](const std::string& t) { return !nonEmptyLines(t).empty(); }, 60s))
        << tovu.report("helper-grown");
    EXPECT_EQ(nonEmptyLines(tovu.console()), std::vector<std::string>{kLoaded});
    for (pid_t helper : compileHelpersOf(tovu.process().pid()))
        EXPECT_LT(residentMb(helper), 256) << "a helper of " << residentMb(helper) << " MB is kept";
}

}  // namespace
}  // namespace tovu::test
