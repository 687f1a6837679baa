// The window system's part of a window that is never shown: there is none,
// only the mark that the window is one of this layer's. The GL device puts a
// context without a window on it (gfx/gl/offscreen_context.cpp).
#pragma once

#include "win32/common/native_window.h"

struct NativeWindow {
    bool offscreen = true;
};
