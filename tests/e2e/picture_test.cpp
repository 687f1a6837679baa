// What tovu draws: the two passes over a 1280x1024 float target, the
// seconds in c0.x, the noise texture and F6's filtering.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "tests/e2e/picture_checks.h"
#include "tests/e2e/shader_fixtures.h"
#include "tests/e2e/tovu_session.h"

namespace tovu::test {
namespace {

TEST(Picture, FirstFrameShowsEachPixelsTexelOfTheFloatScene) {
    TovuSession tovu(gradientShaders());
    ASSERT_TRUE(tovu.waitForWindow()) << tovu.report("first-frame");
    ASSERT_TRUE(tovu.waitForPicture([](const Screenshot& s) { return showsEverywhere(s, gradientPixel); }))
        << "expected the gradient at 1280x1024, got " << tovu.lastShot().width << "x" << tovu.lastShot().height << "\n"
        << tovu.report("first-frame");
    EXPECT_EQ(tovu.console(), "Load Shader.\n");
}

TEST(Picture, AResizedWindowShowsTheSceneScaledAndAtItsOwnSizeAgainTheSamePixels) {
    TovuSession tovu(gradientShaders());
    ASSERT_TRUE(tovu.waitForWindow()) << tovu.report("resized");
    auto atOwnSize = [](const Screenshot& s) { return showsEverywhere(s, gradientPixel); };
    ASSERT_TRUE(tovu.waitForPicture(atOwnSize)) << tovu.report("resized-before");

    // Present scales the 1280x1024 back buffer to the client area, the
    // gradient's texel centres with it.
    const int width = 1000, height = 800;
    tovu.desktop().resize(tovu.window(), width, height);
    auto scaled = [&](const Screenshot& s) {
        if (s.width != width || s.height != height) return false;
        for (int y = 0; y < height; y += 37) {
            for (int x = 0; x < width; x += 41) {
                Rgb expected = {toByte((x + 0.5) / width * 0.5), toByte((y + 0.5) / height * 0.5), 255};
                if (!near(s.at(x, y), expected, 2)) return false;
            }
        }
        return true;
    };
    EXPECT_TRUE(tovu.waitForPicture(scaled)) << "expected the gradient scaled to " << width << "x" << height << "\n"
                                             << tovu.report("resized-scaled");

    tovu.desktop().resize(tovu.window(), kWidth, kHeight);
    EXPECT_TRUE(tovu.waitForPicture(atOwnSize)) << tovu.report("resized-back");
}

long residentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// The largest window X allows: the frame is presented at its own size in the
// top-left corner with black around it, and the driver's buffers for the
// window cost no more than the frame's (the window's size made Mesa put a
// 4 GB image to the server, which aborted inside XCB; at 16384 x 16384 tovu
// held 2.2 GB).
TEST(Picture, AHugeWindowShowsTheFrameUnscaledAndCostsNoMoreThanIt) {
    TovuSession tovu(gradientShaders());
    ASSERT_TRUE(tovu.waitForWindow()) << tovu.report("huge");
    ASSERT_TRUE(tovu.waitForPicture([](const Screenshot& s) { return showsEverywhere(s, gradientPixel); }))
        << tovu.report("huge-before");
    long before = residentKb(tovu.process().pid());
    for (int side : {16384, 32767}) {
        SCOPED_TRACE("window of " + std::to_string(side) + " x " + std::to_string(side));
        tovu.desktop().resize(tovu.window(), side, side);
        std::this_thread::sleep_for(1500ms);  // frames at the new size
        ASSERT_FALSE(tovu.process().waitForExit(0ms)) << tovu.report("huge");
        long grown = residentKb(tovu.process().pid()) - before;
        // A frame is 5 MB; the sanitizers' allocator adds its own.
        EXPECT_LT(grown, 256 * 1024) << "kB more than at the frame's size";
        RgbImage corner = tovu.desktop().capture(tovu.window(), 0, 0, kWidth, kHeight);
        Screenshot frame;
        static_cast<RgbImage&>(frame) = corner;
        EXPECT_TRUE(showsEverywhere(frame, gradientPixel)) << "the frame in the top-left corner";
        RgbImage beside = tovu.desktop().capture(tovu.window(), kWidth, kHeight, 64, 64);
        EXPECT_TRUE(std::all_of(beside.rgb.begin(), beside.rgb.end(), [](uint8_t c) { return c == 0; }))
            << "black beside the frame";
    }
    tovu.desktop().resize(tovu.window(), kWidth, kHeight);
    EXPECT_TRUE(tovu.waitForPicture([](const Screenshot& s) { return showsEverywhere(s, gradientPixel); }))
        << tovu.report("huge-back");
}

// Seconds of processor time the process has used, all its threads.
double processorSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) user = std::stoull(field);
        if (i == 15) system = std::stoull(field);
    }
    return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

// Share of one core over a few seconds.
double processorShare(pid_t pid) {
    double before = processorSeconds(pid);
    auto began = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(3s);
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return (processorSeconds(pid) - before) / wall;
}

// Nothing of the window can be seen (unmapped, or moved off the screen):
// tovu draws a frame in a quarter of a second instead of as many as the
// driver can (eight cores' worth), and at full rate again once it is back.
TEST(Picture, AWindowNothingOfWhichCanBeSeenIsDrawnAtALowRate) {
    TovuSession tovu(gradientShaders());
    ASSERT_TRUE(tovu.waitForWindow()) << tovu.report("unseen");
    ASSERT_TRUE(tovu.waitForPicture([](const Screenshot& s) { return showsEverywhere(s, gradientPixel); }))
        << tovu.report("unseen-before");
    Display* display = tovu.desktop().display();
    const struct {
        const char* name;
        void (*hide)(Display*, Window);
        void (*show)(Display*, Window);
    } ways[] = {
        {"unmapped", [](Display* d, Window w) { XUnmapWindow(d, w); }, [](Display* d, Window w) { XMapWindow(d, w); }},
        {"off the screen", [](Display* d, Window w) { XMoveWindow(d, w, 5000, 5000); },
         [](Display* d, Window w) { XMoveWindow(d, w, 0, 0); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        way.hide(display, tovu.window());
        XSync(display, False);
        std::this_thread::sleep_for(500ms);
        double share = processorShare(tovu.process().pid());
        EXPECT_LT(share, 0.3) << "of a core while nothing can be seen";
        way.show(display, tovu.window());
        XSync(display, False);
        EXPECT_TRUE(tovu.waitForPicture([](const Screenshot& s) { return showsEverywhere(s, gradientPixel); }))
            << tovu.report("unseen-back");
    }
    tovu.desktop().focus(tovu.window());
    tovu.desktop().tapKey("Escape");
    std::optional<ExitStatus> status = tovu.waitForExit();
    ASSERT_TRUE(status) << tovu.report("unseen-end");
    EXPECT_TRUE(status->exited && status->code == 0);
}

TEST(Picture, SecondsInC0AdvanceWithTheWallClock) {
    TovuSession tovu(clockShaders());
    ASSERT_TRUE(tovu.waitForWindow()) << tovu.report("clock");
    auto red = [&] { return tovu.lastShot().at(640, 512).r; };
    ASSERT_TRUE(tovu.waitForPicture([](const Screenshot& s) { return hasClientSize(s) && s.at(640, 512).r >= 3; }))
        << tovu.report("clock");

    auto first = std::chrono::steady_clock::now();
    int firstRed = red();
    // Long enough that a frame or a capture held up by a busy machine is a
    // small part of it.
    std::this_thread::sleep_for(4s);
    ASSERT_TRUE(tovu.waitForPicture([](const Screenshot&) { return true; }));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - first).count();
    int secondRed = red();

    // The shaders see the clock of the previous frame, and a capture takes
    // a while: allow a few frames either way, never milliseconds for seconds.
    double expected = seconds * kClockRedPerSecond;
    int advance = ((secondRed - firstRed) % kClockRedPeriod + kClockRedPeriod) % kClockRedPeriod;
    EXPECT_GT(advance, expected * 0.6) << "red " << firstRed << " then " << secondRed << " in " << seconds << " s";
    EXPECT_LT(advance, expected * 1.4 + 3) << "red " << firstRed << " then " << secondRed << " in " << seconds << " s";
    // The time is the same for every pixel.
    EXPECT_TRUE(showsEverywhere(
        tovu.lastShot(),
        [&](int, int) {
            return Rgb{secondRed, 0, 0};
        },
        0));
}

TEST(Picture, F6SwitchesTheNoiseBetweenBlockyAndSmooth) {
    TovuSession tovu(noiseShaders());
    ASSERT_TRUE(tovu.waitForWindow()) << tovu.report("filter");
    auto blocky = [](const Screenshot& s) { return isBlockyNoise(s, kNoiseTexelWidth, kNoiseTexelHeight); };
    auto smooth = [](const Screenshot& s) { return isSmoothNoise(s, kNoiseTexelWidth); };

    // Filtering is off at start, and the texels are the generator's values.
    ASSERT_TRUE(tovu.waitForPicture(blocky)) << tovu.report("filter-start");
    EXPECT_TRUE(near(tovu.lastShot().at(2 * kNoiseTexelWidth + 10, 8), firstLoadNoiseTexel2(), 1));

    tovu.desktop().focusOwnWindow();
    tovu.desktop().tapKey("F6");
    EXPECT_TRUE(tovu.waitForPicture(smooth)) << tovu.report("filter-on");
    tovu.desktop().tapKey("F6");
    EXPECT_TRUE(tovu.waitForPicture(blocky)) << tovu.report("filter-off");
    EXPECT_EQ(countLines(tovu.console(), "Load Shader."), 1);
}

// Each press switches once, however many frames the key is down: ten taps
// as a hand makes them, then a hold through the server's auto-repeat. After
// each the picture must have switched, and stay so: a press counted twice
// would switch back.
TEST(Picture, EachPressOfF6SwitchesTheFilteringOnce) {
    TovuSession tovu(noiseShaders());
    ASSERT_TRUE(tovu.waitForWindow()) << tovu.report("f6-presses");
    auto blocky = [](const Screenshot& s) { return isBlockyNoise(s, kNoiseTexelWidth, kNoiseTexelHeight); };
    auto smooth = [](const Screenshot& s) { return isSmoothNoise(s, kNoiseTexelWidth); };
    ASSERT_TRUE(tovu.waitForPicture(blocky)) << tovu.report("f6-presses");

    tovu.desktop().focusOwnWindow();
    bool filtered = false;
    for (int press = 1; press <= 11; ++press) {
        SCOPED_TRACE("press " + std::to_string(press));
        tovu.desktop().pressFor("F6", press <= 10 ? 100ms : 1000ms);
        filtered = !filtered;
        auto switched = [&](const Screenshot& s) { return filtered ? smooth(s) : blocky(s); };
        ASSERT_TRUE(tovu.waitForPicture(switched, 5s)) << tovu.report("f6-switched");
        std::this_thread::sleep_for(200ms);
        EXPECT_TRUE(tovu.waitForPicture(switched, 0ms)) << tovu.report("f6-stayed");
    }
    EXPECT_EQ(countLines(tovu.console(), "Load Shader."), 1);
}

}  // namespace
}  // namespace tovu::test
