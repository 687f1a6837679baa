// When a Present with a presentation interval may swap, on a clock of the
// test's own: at most one frame per interval, late frames never held.
#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <vector>

#include "gfx/gl/present_pacing.h"

namespace {

using Clock = PresentPacing::Clock;
using std::chrono::milliseconds;

Clock::time_point at(double ms) {
    return Clock::time_point(
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(ms)));
}

double msOf(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double msOf(Clock::time_point t) { return msOf(t.time_since_epoch()); }

TEST(PresentPacing, TheIntervalIsTheBlanksOverTheDisplaysRate) {
    struct Case {
        int blanks;
        double hz;
        double intervalMs;
    } cases[] = {
        {1, 50.0, 20.0}, {2, 50.0, 40.0}, {4, 100.0, 40.0}, {1, 0.0, 1000.0 / 60.0}, {0, 50.0, 0.0}, {0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        PresentPacing pacing;
        pacing.start(c.blanks, c.hz);
        EXPECT_NEAR(msOf(pacing.interval()), c.intervalMs, 1e-6) << c.blanks << " blanks at " << c.hz << " Hz";
    }
}

// Frames are ready at the given times (ms); each Present swaps at the time
// given.
TEST(PresentPacing, PresentsKeepToTheBeatAndLateOnesAreNotHeld) {
    struct Case {
        const char* what;
        int blanks;
        std::vector<double> ready;
        std::vector<double> swaps;
    } cases[] = {
        {"the first at once, quick ones a beat apart", 1, {100, 105, 127, 141}, {100, 120, 140, 160}},
        {"a little late: at once, and the beat stays", 1, {100, 128, 141}, {100, 128, 141}},
        {"a little late, then quick: the next waits for its beat", 1, {100, 128, 130}, {100, 128, 140}},
        {"a whole beat late: the beat starts again from it", 1, {100, 150, 155}, {100, 150, 170}},
        {"two blanks", 2, {100, 101, 150}, {100, 140, 180}},
        {"immediate: never held", 0, {100, 101, 101.5}, {100, 101, 101.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PresentPacing pacing;
        pacing.start(c.blanks, 50.0);
        ASSERT_EQ(c.ready.size(), c.swaps.size());
        for (size_t i = 0; i < c.ready.size(); ++i) {
            EXPECT_NEAR(msOf(pacing.releaseTime(at(c.ready[i]))), c.swaps[i], 1e-3) << "frame " << i;
        }
    }
}

// Frames of every length up to three intervals, and runs of slow frames
// followed by quick ones, in a random order: in any second no more Presents
// return than the display refreshes, bar the frame that a late one lets the
// next make up (slow frames must not bank beats for a burst after them);
// none swaps before its frame is ready, and quick frames lose no beat.
TEST(PresentPacing, NoSecondHoldsMoreFramesThanRefreshes) {
    PresentPacing pacing;
    pacing.start(1, 50.0);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> anyFrame(0.0, 60.0), slowFrame(40.0, 60.0), quickFrame(0.0, 5.0);
    double now = 1000;
    std::deque<double> lastSecond;
    for (int frame = 0; frame < 6000; ++frame) {
        int phase = frame / 50 % 3;
        double length = phase == 0 ? anyFrame(random) : phase == 1 ? slowFrame(random) : quickFrame(random);
        double ready = now + length;
        double swapped = msOf(pacing.releaseTime(at(ready)));
        ASSERT_GE(swapped, ready - 1e-3);
        lastSecond.push_back(swapped);
        while (lastSecond.front() <= swapped - 1000.0) lastSecond.pop_front();
        ASSERT_LE(lastSecond.size(), 50u + 2u) << "frame " << frame;
        now = swapped;
    }
    PresentPacing quick;
    quick.start(1, 50.0);
    double swapped = 0;
    for (int frame = 0; frame < 100; ++frame) swapped = msOf(quick.releaseTime(at(swapped + 1.0)));
    EXPECT_NEAR(swapped, 1.0 + 99 * 20.0, 1e-3) << "quick frames one beat apart from the first";
}

}  // namespace
