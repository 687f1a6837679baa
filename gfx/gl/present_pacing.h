// Present with a presentation interval of one or more waits for the vertical
// blank, as Direct3D 9's does, also where the GL swap does not: Mesa's
// software rasteriser, Xvfb and many remote desktops give no swap control, or
// take one and swap at once, and a frame then ran as fast as the CPU allowed
// (100-140 frames a second on llvmpipe, four or five cores busy) for a
// display that shows 60. So a Present swaps no earlier than the interval's
// vertical blanks after the previous one did, on the display's refresh rate.
// Where the swap does wait, the frames come at that pace already, and the
// pacing waits next to nothing.
#pragma once

#include <chrono>

class PresentPacing {
public:
    using Clock = std::chrono::steady_clock;

    // The refresh rate that stands in where the display's is not known.
    static constexpr double kUnknownRefreshHz = 60.0;

    // blanks: the vertical blanks a frame lasts (1 for
    // D3DPRESENT_INTERVAL_ONE, 0 for IMMEDIATE, which is not paced);
    // refreshHz: the display's, or 0 when not known.
    void start(int blanks, double refreshHz);

    // When a Present whose frame was ready at `ready` may swap. The frames
    // keep to a beat of one interval, as to the display's vertical blanks: a
    // Present swaps at its beat, or at once when it comes after it, and
    // then the next beat stays where it was, so that a frame a little late
    // is made up by the next (as a queue of presented frames absorbs it). A
    // frame a whole interval late starts the beat again from itself: frames
    // slower than the display are never held.
    Clock::time_point releaseTime(Clock::time_point ready);

    Clock::duration interval() const { return interval_; }

private:
    Clock::duration interval_{};
    Clock::time_point beat_{};
    bool started_ = false;
};
