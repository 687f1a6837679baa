// The device's side of the frame watchdog (frame_watchdog.h): when a frame
// begins and ends, and which of its passes the GPU is running, found by
// fences between the passes while the frames' speed is unknown or poor.
#pragma once

#include <chrono>

#include "gfx/gl/gl_api.h"

class GlSurface;
class GlPixelShader;

class DeviceFrameWatch {
public:
    // BeginScene and Present: a frame's ends; one ended within kQuickFrame
    // counts towards trusting the frames.
    void frameBegins();
    void frameEnds();
    // A new pixel shader's speed is unknown: the frames that draw it are
    // watched pass by pass again.
    void distrustFrames() { quickFramesInARow_ = 0; }
    // A draw into target with shader (null: the fixed-function stage); a
    // draw into another target than the last one's begins a new pass.
    void passOfDraw(const GlSurface* target, bool intoBackBuffer, const GlPixelShader* shader);
    // Before each call that may wait for the GPU: tells the watchdog the pass
    // that is running.
    void tellWatchdogTheRunningPass();
    // The frame's passes are done with (it was presented, or the context
    // goes): their fences are deleted, with the context current.
    void forgetPasses();

private:
    static constexpr int kWatchedPasses = 4;
    static constexpr int kQuickFramesBeforeTrust = 8;
    static constexpr std::chrono::milliseconds kQuickFrame{500};
    struct WatchedPass {
        GLsync end = nullptr;
        char work[128] = "";
    };

    // The frame's latest passes that have ended, each fenced where it
    // ended, with what it draws; and the pass still open.
    WatchedPass watchedPasses_[kWatchedPasses];
    int watchedPassCount_ = 0;
    const GlSurface* openPassTarget_ = nullptr;
    char openPassWork_[128] = "";
    // Whether this frame's passes are fenced.
    bool fencePasses_ = true;
    int quickFramesInARow_ = 0;
    std::chrono::steady_clock::time_point frameBegan_;
};
