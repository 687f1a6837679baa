// tovu-render's picture against tovu's own window on the X server: the same
// file, the same bytes. The example with its clock left out stands still, so
// that every frame tovu shows is its first frame; everything else of it
// (noise, volume, values above 1 in the scene, the tone map) is there.
#include <gtest/gtest.h>

#include <regex>

#include "tests/e2e/picture_checks.h"
#include "tests/e2e/tovu_session.h"
#include "tests/support/file_contents.h"
#include "tests/support/image_files.h"

namespace tovu::test {
namespace {

std::string stillExample() {
    std::string text = fileText(TOVU_EXAMPLE_SHADER);
    std::string still = std::regex_replace(text, std::regex("Clock\\.x"), "0.0");
    EXPECT_NE(text, still) << "the example reads its clock as Clock.x";
    return still;
}

TEST(RenderTool, TimeZeroIsWhatTovuShowsByteForByte) {
    TovuSession tovu(stillExample());
    ASSERT_TRUE(tovu.waitForWindow());
    ASSERT_TRUE(tovu.waitForConsoleLines("Load Shader.", 1)) << tovu.report("render-tovu");
    ASSERT_TRUE(tovu.waitForPicture([](const Screenshot& shot) { return hasClientSize(shot) && !isBlack(shot); }))
        << tovu.report("render-tovu");
    Screenshot shown = tovu.desktop().capture(tovu.window());

    ProcessOptions options;
    options.program = TOVU_RENDER_TOOL;
    options.arguments = {"--time", "0", "-o", "render.png"};
    options.workingDirectory = tovu.directory().path();
    options.unsetEnvironment = {"DISPLAY", "WAYLAND_DISPLAY"};
    ProcessRunner render(options);
    auto status = render.waitForExit(kPatience);
    ASSERT_TRUE(status && status->exited && status->code == 0) << render.standardError();

    PngImage png;
    std::string why;
    ASSERT_TRUE(readPngFile(tovu.directory().pathOf("render.png"), &png, &why)) << why;
    ASSERT_EQ(shown.width, png.width);
    ASSERT_EQ(shown.height, png.height);
    ASSERT_EQ(3, png.channels);
    size_t differing = 0;
    for (size_t i = 0; i < png.bytes.size(); ++i) differing += png.bytes[i] != shown.rgb[i];
    EXPECT_EQ(0u, differing) << tovu.report("render-tovu");
}

}  // namespace
}  // namespace tovu::test
