// Internal to the context files: the calls that each context API fills in
// for the contexts it makes, which gl_context.cpp's functions go through.
#pragma once

#include "gfx/gl/gl_context.h"

struct GlContext {
    bool (*makeCurrent)(GlContext* context, bool windowAlive);
    bool (*setSwapInterval)(GlContext* context, int interval);
    void (*swapBuffers)(GlContext* context);
    void (*destroy)(GlContext* context);
};
