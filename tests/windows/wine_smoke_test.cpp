// tovu.exe under Wine: the same program sources, compiled against the real
// platform headers, start, open their window, print a console line and end
// with 0 when the window manager asks the window to close.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <string>

#include "tests/support/process_runner.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/x_client.h"

using namespace std::chrono_literals;
using namespace tovu::test;

namespace {

// NOTE: Wine 8's own D3DX9 compiler knows no tex2D, so the smoke shader reads
// no texture; whether it loads or is refused, the program prints one line.
const char* const kTrivialShader =
    "float4 ps_main(float2 uv : TEXCOORD0) : COLOR { return float4(uv, 0.5, 1); }\n"
    "float4 ps_main_f(float2 uv : TEXCOORD0) : COLOR { return float4(uv, 0.25, 1); }\n"
    "float4 ts_main(float3 p : POSITION, float3 s : PSIZE) : COLOR { return float4(p.x, 0, 0, 1); }\n";

bool exists(const char* path) {
    struct stat info;
    return stat(path, &info) == 0;
}

}  // namespace

TEST(WineSmoke, StartsPrintsItsLineAndEndsWithZeroOnClose) {
    if (!exists(TOVU_WINE)) GTEST_SKIP() << "no Wine (" << TOVU_WINE << ")";
    if (!exists(TOVU_WINDOWS_EXE)) GTEST_SKIP() << "no cross build at " << TOVU_WINDOWS_EXE;

    TemporaryDirectory work;
    work.writeFile("main.fx", kTrivialShader);
    ProcessOptions options;
    // NOTE: Wine keeps its server's socket in a folder it makes in TMPDIR
    // (/tmp/wine-XXXXXX) and leaves behind: here it goes with the work folder.
    // NOTE: on a terminal, Wine's console redraws it (cursor moves for
    // spaces and line ends); through a pipe it passes the program's bytes.
    options.program = "/bin/bash";
    options.arguments = {"-c",
                         "set -o pipefail; \"$@\" | cat",
                         "wine-through-a-pipe",
                         "/usr/bin/env",
                         "WINEPREFIX=" + work.pathOf("prefix"),
                         "TMPDIR=" + work.path(),
                         "WINEDEBUG=-all",
                         "WINEDLLOVERRIDES=mscoree,mshtml=",
                         TOVU_WINE,
                         TOVU_WINDOWS_EXE};
    options.workingDirectory = work.path();
    ProcessRunner tovu(options);

    XClient x;
    // A new Wine prefix is made first, which takes a while.
    const unsigned long window = x.waitForWindow("tovu", 180s);
    ASSERT_NE(window, 0u) << tovu.standardError();
    const bool printed = tovu.waitForOutput(
        [](const std::string& out) {
            return out.find("Load Shader.") != std::string::npos || out.find("Error : ") != std::string::npos;
        },
        30s);
    const std::string text = tovu.standardOutput();
    EXPECT_TRUE(printed) << "stdout: " << text;
    std::printf("tovu.exe under Wine wrote: %s\n", text.c_str());

    x.requestClose(window);
    const auto status = tovu.waitForExit(30s);
    ASSERT_TRUE(status.has_value()) << "still running after the close request";
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0);
}
