// Internal to the context files: the calls that each context API fills in
// for the contexts it makes, which gl_context.cpp's functions go through,
// and the driver check's context, which each API makes its own way.
#pragma once

#include "gfx/gl/gl_context.h"

struct GlContext {
    bool (*makeCurrent)(GlContext* context, bool windowAlive);
    bool (*setSwapInterval)(GlContext* context, int interval);
    void (*swapBuffers)(GlContext* context);
    void (*destroy)(GlContext* context);
    // Null for a context whose drawable is not sized by the device.
    void (*sizeDrawable)(GlContext* context, int width, int height) = nullptr;
    // False for a context without a window: it has no default frame buffer
    // to draw, blit or swap into.
    bool hasWindow = true;
};

// The driver check's exit code for "no core contexts here at all", which the
// check's context may also give from inside a library's exit handler.
constexpr int kDriverCheckNoCoreContexts = 1;

enum class CheckContext { made, noCoreContexts, noContext };
// In the check's own process: a 3.3 core context of the window system the
// program draws on, current without a window. *why says why not.
CheckContext makeDriverCheckContext(std::string* why);

// The same through EGL without a window (egl_context.cpp): no EGL display
// or no desktop OpenGL on it is noCoreContexts, a context refused noContext.
CheckContext makeWindowlessCheckContext(std::string* why);
