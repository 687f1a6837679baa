// tovu-compile as an editor runs it: messages on standard error, the GLSL on
// standard output with --glsl, exit 0 only for valid byte code.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include "d3dx_test_support.h"

namespace {

struct ToolRun {
    int status;
    std::string output;  // standard output and standard error, in that order
};

// environment: "NAME=value ..." put before the tool, or "".
ToolRun runTool(const std::string& arguments, const std::string& environment = "") {
    std::string command = environment + " " + TOVU_COMPILE_TOOL + " " + arguments +
                          " 2>/tmp/tovu-compile-stderr-" + std::to_string(getpid());
    ToolRun run{-1, ""};
    FILE* pipe = popen(command.c_str(), "r");
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) run.output.append(chunk, got);
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::string errors = "/tmp/tovu-compile-stderr-" + std::to_string(getpid());
    if (FILE* file = fopen(errors.c_str(), "r")) {
        while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) run.output.append(chunk, got);
        fclose(file);
    }
    std::remove(errors.c_str());
    return run;
}

TEST(TovuCompile, JudgesTheFixturesAsTheProgramDoes) {
    InShaderDirectory here;
    const struct {
        const char* arguments;
        int status;
        const char* output;  // exact
    } cases[] = {
        {"effect_file.fx ps_main ps_3_0", 0, ""},
        {"era_idioms.fx ps_main ps_3_0", 0, ""},
        {"mixed_constants.fx ps_main ps_3_0", 0, ""},
        {"includes.fx ps_main ps_3_0", 0, ""},
        {"texture_shader.fx ts_size tx_1_0", 0, ""},
        {"broken_effect.fx ps_main ps_3_0", 1, "broken_effect.fx(9,34): error: 'missing': unknown variable\n"},
        {"broken_include.fx ps_main ps_3_0", 1, "lib/broken.fxh(3,1): error: 'undeclaredScale': unknown variable\n"},
        {"era_idioms.fx ps_mian ps_3_0", 1, "era_idioms.fx(1,1): error: entry point 'ps_mian' not found\n"},
        {"era_idioms.fx ps_main", 1, "usage: tovu-compile FILE ENTRY PROFILE [--glsl]\n  PROFILE is ps_2_0, ps_3_0 or tx_1_0\n"},
    };
    for (const auto& c : cases) {
        ToolRun run = runTool(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments;
        EXPECT_EQ(run.output, c.output) << c.arguments;
    }
}

TEST(TovuCompile, GlslIsWhatTheDeviceCompiles) {
    InShaderDirectory here;
    ToolRun run = runTool("era_idioms.fx ps_main ps_3_0 --glsl");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output.rfind("#version ", 0), 0u) << run.output;
    for (const char* text : {"uniform sampler3D sampler_s2;", "in vec2 in_VPOS;", "in vec2 in_TEXCOORD0;"})
        EXPECT_NE(run.output.find(text), std::string::npos) << text;
}

// The verdict is the device's: byte code that the device would refuse
// (here for reading a register past c223) fails the tool too, with a line
// the editor can show.
TEST(TovuCompile, WhatTheDeviceRefusesFails) {
    ScratchDirectory scratch;
    scratch.write("far.fx", "float4 far : register(c250);\n"
                            "float4 main(float2 uv : TEXCOORD0) : COLOR { return far; }\n");
    ToolRun run = runTool(scratch.path() + "/far.fx main ps_3_0");
    EXPECT_EQ(run.status, 1);
    std::string offending;
    EXPECT_TRUE(editorForm(run.output, &offending)) << offending;
    EXPECT_NE(run.output.find("far.fx("), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(": error: "), std::string::npos) << run.output;
}

// Where no GL driver can be had (here: glvnd finds no EGL vendor), the
// compiler's verdict stands and one warning says that the device's was not
// asked.
TEST(TovuCompile, WithoutADriverSaysItDidNotAsk) {
    InShaderDirectory here;
    ToolRun run = runTool("era_idioms.fx ps_main ps_3_0", "__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output.rfind("era_idioms.fx(1,1): warning: not checked on a GL driver", 0), 0u) << run.output;
    EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << "one line: " << run.output;
}

// The compile helper ends by itself once the tool is gone, so an editor that
// runs the tool finds nothing of it left soon after it has returned.
TEST(TovuCompile, ItsCompileHelperEndsAfterIt) {
    InShaderDirectory here;
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);  // a process group of its own
    char* argv[] = {const_cast<char*>(TOVU_COMPILE_TOOL), const_cast<char*>("era_idioms.fx"),
                    const_cast<char*>("ps_main"), const_cast<char*>("ps_3_0"), nullptr};
    pid_t tool = -1;
    ASSERT_EQ(posix_spawn(&tool, TOVU_COMPILE_TOOL, nullptr, &attributes, argv, environ), 0);
    posix_spawnattr_destroy(&attributes);
    int status = 0;
    ASSERT_EQ(waitpid(tool, &status, 0), tool);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The helper was started into the tool's group; soon no member is left.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (kill(-tool, 0) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(kill(-tool, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

}  // namespace
