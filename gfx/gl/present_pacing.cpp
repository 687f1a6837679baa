#include "gfx/gl/present_pacing.h"

void PresentPacing::start(int blanks, double refreshHz) {
    double hz = refreshHz > 0 ? refreshHz : kUnknownRefreshHz;
    interval_ = blanks > 0 ? std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(blanks / hz))
                           : Clock::duration::zero();
    started_ = false;
}

PresentPacing::Clock::time_point PresentPacing::releaseTime(Clock::time_point ready) {
    if (interval_ == Clock::duration::zero()) return ready;
    Clock::time_point beat = beat_ + interval_;
    if (!started_ || ready > beat + interval_) beat = ready;
    beat_ = beat;
    started_ = true;
    return ready < beat ? beat : ready;
}
