// Where a frame's time goes: the scene pass (from the frame's start, so with
// whatever the frame does before its first draw), the final pass, and
// Present (from the final pass to the end of the swap). The benchmark's own
// wrappers of glDrawArrays and glXSwapBuffers mark the parts' ends, and
// empty the GL queue there, so that each part's GPU work is in it; so the
// parts run one after the other, as they never do in a batch, and their sum
// is more than a batch's frame. Where the driver counts GL time, each pass's
// draw is timed by a GL_TIME_ELAPSED query as well.
#pragma once

#include <functional>

struct FrameParts {
    double sceneMs = 0, finalMs = 0, presentMs = 0;
    double sceneGpuMs = -1, finalGpuMs = -1;  // -1: the driver counts no GL time
};

// Draws frames frames with drawFrame(k), which must make two draws and one
// swap, and gives each part's median. False when a frame did not.
bool timeFrameParts(int frames, const std::function<void(int)>& drawFrame, FrameParts* out);
