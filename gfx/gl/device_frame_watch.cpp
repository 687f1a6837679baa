#include "gfx/gl/device_frame_watch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "gfx/gl/frame_watchdog.h"
#include "gfx/gl/pixel_shader.h"
#include "gfx/gl/surface.h"

// NOTE: a driver waits for a draw inside whatever call needs its result
// first (on llvmpipe the next draw that samples its target, or the blit of
// Present), so where the program is stuck says nothing of which draw the
// GPU is stuck in. The frame's passes (each run of draws into one render
// target) are fenced instead, and before each call that may wait the
// watchdog is told the earliest pass whose fence has not passed, or the
// pass still open: the GPU runs them in order, so that is the one running.
// A fence goes in where the next pass begins. A pass of several draws is
// named by its latest. Asking a fence with no timeout does not wait.
// Fences are not free: on llvmpipe one between the two passes costs a light
// frame about a sixth of its time on two cores (measured with the frame
// benchmark; a timestamp query there costs the same), as the rasteriser
// and the frame then share the cores worse. So a frame is fenced only while
// its speed is unknown or poor: until kQuickFramesBeforeTrust frames in a
// row have ended within kQuickFrame, again after any pixel shader is
// created (a reload), and after any frame slower than that. A shader that
// turns slow later, in a run of quick frames, is said without its pass.

void DeviceFrameWatch::frameBegins() {
    watchFrameBegins();
    frameBegan_ = std::chrono::steady_clock::now();
    fencePasses_ = quickFramesInARow_ < kQuickFramesBeforeTrust;
}

void DeviceFrameWatch::frameEnds() {
    watchFrameEnds();
    bool quick = std::chrono::steady_clock::now() - frameBegan_ < kQuickFrame;
    quickFramesInARow_ = quick ? std::min(quickFramesInARow_ + 1, kQuickFramesBeforeTrust) : 0;
}

void DeviceFrameWatch::passOfDraw(const GlSurface* target, bool intoBackBuffer, const GlPixelShader* shader) {
    if (fencePasses_ && openPassTarget_ && openPassTarget_ != target) {
        if (watchedPassCount_ == kWatchedPasses) {
            glDeleteSync(watchedPasses_[0].end);
            std::memmove(&watchedPasses_[0], &watchedPasses_[1], sizeof watchedPasses_[0] * (kWatchedPasses - 1));
            --watchedPassCount_;
        }
        WatchedPass& ended = watchedPasses_[watchedPassCount_++];
        ended.end = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
        std::memcpy(ended.work, openPassWork_, sizeof ended.work);
    }
    openPassTarget_ = target;
    const char* stage = "the fixed-function pixel stage";
    const char* entry = "";
    if (shader) {
        entry = shader->entryName().c_str();
        stage = *entry ? "pixel shader " : "a pixel shader";
    }
    if (intoBackBuffer)
        std::snprintf(openPassWork_, sizeof openPassWork_, "%s%s, drawing into the back buffer", stage, entry);
    else
        std::snprintf(openPassWork_, sizeof openPassWork_, "%s%s, drawing into a %ux%u render target", stage, entry,
                      target->width(), target->height());
}

void DeviceFrameWatch::tellWatchdogTheRunningPass() {
    for (int i = 0; i < watchedPassCount_; ++i) {
        GLenum state = glClientWaitSync(watchedPasses_[i].end, 0, 0);
        if (state == GL_TIMEOUT_EXPIRED) {
            watchFrameWaitsFor(watchedPasses_[i].work);
            return;
        }
    }
    watchFrameWaitsFor(openPassTarget_ ? openPassWork_ : "");
}

void DeviceFrameWatch::forgetPasses() {
    for (int i = 0; i < watchedPassCount_; ++i) glDeleteSync(watchedPasses_[i].end);
    watchedPassCount_ = 0;
    openPassTarget_ = nullptr;
}
