// The progress line of a sequence on a terminal: frames done, frames a
// second, time left, redrawn in place a few times a second. Nothing when
// standard error is not a terminal.
#pragma once

#include <chrono>

struct RenderProgress {
    bool shown = false;
    long total = 0;
    std::chrono::steady_clock::time_point began, lastDrawn;
};

void startRenderProgress(RenderProgress* progress, long total);
void drawRenderProgress(RenderProgress* progress, long done);
// The last line, with its line end.
void endRenderProgress(RenderProgress* progress, long done);
