// tovu.exe under Wine: the same program sources, compiled against the real
// platform headers, start, open their window, print a console line and end
// with 0 when the window manager asks the window to close. tovu-render.exe,
// written against the same headers, writes the frame to a PNG through the
// system's D3DXSaveSurfaceToFileA.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <string>

#include "tests/support/image_files.h"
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

// A Windows program of the cross build under Wine, in work, with a Wine
// prefix of its own there. NOTE: Wine keeps its server's socket in a folder
// it makes in TMPDIR (/tmp/wine-XXXXXX) and leaves behind: here it goes with
// the work folder. NOTE: on a terminal, Wine's console redraws it (cursor
// moves for spaces and line ends); through a pipe it passes the program's
// bytes.
ProcessOptions underWine(const TemporaryDirectory& work, const char* program,
                         const std::vector<std::string>& arguments = {}) {
    ProcessOptions options;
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
                         program};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    options.workingDirectory = work.path();
    return options;
}

}  // namespace

TEST(WineSmoke, StartsPrintsItsLineAndEndsWithZeroOnClose) {
    if (!exists(TOVU_WINE)) GTEST_SKIP() << "no Wine (" << TOVU_WINE << ")";
    if (!exists(TOVU_WINDOWS_EXE)) GTEST_SKIP() << "no cross build at " << TOVU_WINDOWS_EXE;

    TemporaryDirectory work;
    work.writeFile("main.fx", kTrivialShader);
    ProcessOptions options = underWine(work, TOVU_WINDOWS_EXE);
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

// The final shader's colour is (u, v, 0.25) at the pixels' centres,
// ((x + 0.5) / 1280, (y + 0.5) / 1024): 8-bit channels round to the nearest
// of 255 steps.
TEST(WineSmoke, TheRenderToolWritesTheFrameAsAPng) {
    if (!exists(TOVU_WINE)) GTEST_SKIP() << "no Wine (" << TOVU_WINE << ")";
    if (!exists(TOVU_WINDOWS_RENDER_EXE)) GTEST_SKIP() << "no cross build at " << TOVU_WINDOWS_RENDER_EXE;

    TemporaryDirectory work;
    work.writeFile("main.fx", kTrivialShader);
    ProcessRunner render(underWine(work, TOVU_WINDOWS_RENDER_EXE, {"-o", "frame.png"}));
    // A new Wine prefix is made first, which takes a while.
    const auto status = render.waitForExit(180s);
    ASSERT_TRUE(status.has_value()) << "still running";
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0) << render.standardError() << render.standardOutput();

    PngImage png;
    std::string why;
    ASSERT_TRUE(readPngFile(work.pathOf("frame.png"), &png, &why)) << why;
    ASSERT_EQ(1280, png.width);
    ASSERT_EQ(1024, png.height);
    const struct {
        int x, y;
        uint8_t r, g, b;
    } expected[] = {{0, 0, 0, 0, 64}, {1279, 1023, 255, 255, 64}, {640, 512, 128, 128, 64}, {100, 900, 20, 224, 64}};
    for (const auto& e : expected) {
        const uint8_t* p = &png.bytes[(size_t(e.y) * 1280 + size_t(e.x)) * size_t(png.channels)];
        EXPECT_EQ((std::vector<int>{e.r, e.g, e.b}), (std::vector<int>{p[0], p[1], p[2]})) << e.x << "," << e.y;
    }
}
