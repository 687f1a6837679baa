// D3DPRESENT_INTERVAL_ONE is one frame per refresh of the display, also on a
// server whose swap does not wait for a vertical blank (Xvfb, with Mesa's
// software rasteriser): the frames that reach the screen are counted, as the
// X server sees them, against the refresh rate of the screen's mode.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/e2e/picture_checks.h"
#include "tests/e2e/screen_frames.h"
#include "tests/e2e/shader_fixtures.h"
#include "tests/e2e/tovu_session.h"
#include "tests/support/file_contents.h"
#include "tests/support/screen_modes.h"

namespace tovu::test {
namespace {

constexpr auto kCounted = 5s;

struct Pacing {
    const char* name;
    bool example;   // else a flat colour, which llvmpipe draws far faster than any display
    double modeHz;  // 0: Xvfb's own mode, which has no timings: 60 Hz is assumed
};

void PrintTo(const Pacing& pacing, std::ostream* out) { *out << pacing.name; }

class FramePacing : public ::testing::TestWithParam<Pacing> {};

TEST_P(FramePacing, AtMostOneFrameReachesTheScreenPerRefresh) {
    const Pacing& pacing = GetParam();
    if (pacing.modeHz > 0) {
        ASSERT_TRUE(setScreenRefreshRate(pacing.modeHz)) << "the server took no mode";
    }
    TovuSession tovu(pacing.example ? fileText(TOVU_EXAMPLE_SHADER) : flatShaders(0.2, 0.6, 0.8));
    ASSERT_TRUE(tovu.waitForWindow()) << tovu.report("pacing");
    ASSERT_TRUE(tovu.waitForPicture([](const Screenshot& s) { return hasClientSize(s) && !isBlack(s); }))
        << tovu.report("pacing");

    ScreenFrameCounter counter;
    int frames = counter.countFor(std::chrono::duration_cast<std::chrono::milliseconds>(kCounted));
    double hz = pacing.modeHz > 0 ? pacing.modeHz : 60.0;
    // A frame a little late is made up by the next, as a display's queue
    // of frames does: two more than the refreshes at most.
    int most = int(hz * std::chrono::duration<double>(kCounted).count()) + 2;
    EXPECT_GT(frames, 0) << tovu.report("pacing");
    std::printf("%d frames in %.0f s at %.0f Hz\n", frames, std::chrono::duration<double>(kCounted).count(), hz);
    EXPECT_LE(frames, most) << "frames in " << kCounted.count() << " s at " << hz << " Hz\n" << tovu.report("pacing");
}

const Pacing kPacings[] = {
    {"ExampleAtTheServersOwnMode", true, 0},
    {"ExampleAt20Hz", true, 20},
    {"FlatColourAt40Hz", false, 40},
};

INSTANTIATE_TEST_SUITE_P(Screen, FramePacing, ::testing::ValuesIn(kPacings),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovu::test
