// The example as a user sees it with either filter that F6 switches between:
// its stars and its city lights show with both. Each is a noise texel above
// a threshold; read between texels, linear filtering blends it with its
// neighbours and sinks nearly all of them below it (the stars fell from
// about 950 to 18 in the left strip, the lights from 1180 to 138).
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/e2e/tovu_session.h"
#include "tests/support/file_contents.h"
#include "tests/support/image_files.h"
#include "tests/support/temporary_directory.h"

namespace tovu::test {
namespace {

struct Counts {
    int stars = 0;   // near-white pixels in the sky left of the planet
    int lights = 0;  // orange pixels, which only the city lights are
};

// The planet's disc begins about 150 pixels from the left edge, its halo
// within 40 of it: the strip left of 100 is sky alone.
constexpr int kSkyStripWidth = 100;

Counts countStarsAndLights(const PngImage& png) {
    Counts counts;
    for (int y = 0; y < png.height; ++y)
        for (int x = 0; x < png.width; ++x) {
            const uint8_t* p = &png.bytes[size_t(y * png.width + x) * png.channels];
            int r = p[0], g = p[1], b = p[2];
            if (x < kSkyStripWidth && std::min({r, g, b}) >= 90) ++counts.stars;
            // Sand, rock and the sun's glow are yellower (green above 0.8 of
            // red), clouds, snow and stars grey, sea and halo blue.
            if (r >= 70 && g * 10 < r * 8 && b * 20 < r * 11) ++counts.lights;
        }
    return counts;
}

Counts renderedExample(const TemporaryDirectory& folder, const char* time, const char* filter) {
    ProcessOptions options;
    options.program = TOVU_RENDER_TOOL;
    options.arguments = {"--time", time, "--filter", filter, "-o", "frame.png"};
    options.workingDirectory = folder.path();
    options.unsetEnvironment = {"DISPLAY", "WAYLAND_DISPLAY"};
    ProcessRunner render(options);
    auto status = render.waitForExit(kPatience);
    EXPECT_TRUE(status && status->exited && status->code == 0) << render.standardError();
    PngImage png;
    std::string why;
    EXPECT_TRUE(readPngFile(folder.pathOf("frame.png"), &png, &why)) << why;
    return countStarsAndLights(png);
}

TEST(Example, StarsAndCityLightsShowWithEitherFilter) {
    TemporaryDirectory folder;
    folder.writeFile("main.fx", fileText(TOVU_EXAMPLE_SHADER));
    // Two moments, so that the night side holds other land in each.
    for (const char* time : {"0", "8"}) {
        SCOPED_TRACE(std::string("at ") + time + " s");
        Counts none = renderedExample(folder, time, "none");
        Counts linear = renderedExample(folder, time, "linear");
        EXPECT_GT(none.stars, 300);
        EXPECT_GT(none.lights, 300);
        // The land under the lights moves a little as its coasts soften.
        EXPECT_GT(linear.stars, none.stars * 9 / 10) << "none: " << none.stars;
        EXPECT_GT(linear.lights, none.lights * 8 / 10) << "none: " << none.lights;
    }
}

}  // namespace
}  // namespace tovu::test
