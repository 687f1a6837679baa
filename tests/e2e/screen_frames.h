// The frames that reach the screen, as the X server sees them: what a frame
// rate is measured by.
#pragma once

#include <chrono>

struct _XDisplay;

namespace tovu::test {

// Counts the images clients put on the screen (MIT-SHM's ShmPutImage and
// the core PutImage, which is how Mesa's software rasteriser presents a
// frame on a server without DRI), through the RECORD extension on two
// connections of its own.
class ScreenFrameCounter {
public:
    // Throws std::runtime_error without a display or RECORD.
    ScreenFrameCounter();
    ~ScreenFrameCounter();
    ScreenFrameCounter(const ScreenFrameCounter&) = delete;
    ScreenFrameCounter& operator=(const ScreenFrameCounter&) = delete;

    // The images put during the next `duration`.
    int countFor(std::chrono::milliseconds duration);

private:
    _XDisplay* control_ = nullptr;
    _XDisplay* data_ = nullptr;
    unsigned long context_ = 0;
    int shmOpcode_ = -1;
};

}  // namespace tovu::test
