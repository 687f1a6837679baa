#include "gfx/gl/present_pacing.h"

void PresentPacing::start(int blanks, double refreshHz) {
    double hz = refreshHz > 0 ? refreshHz : kUnknownRefreshHz;
    interval_ = blanks > 0 ? std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(blanks / hz))
                           : Clock::duration::zero();
    started_ = false;
}

PresentPacing::Clock::time_point PresentPacing::releaseTime(Clock::time_point swapEnded) {
    if (interval_ == Clock::duration::zero()) return swapEnded;
    Clock::time_point beat = beat_ + interval_;
    if (!started_ || swapEnded > beat + interval_) beat = swapEnded;
    beat_ = beat;
    started_ = true;
    return swapEnded < beat ? beat : swapEnded;
}
