// The X11 side of a window, for the code that talks to the X server about
// it: this layer and GLX. The display is the connection's (x11_connection.h).
#pragma once

#include <X11/Xlib.h>

#include "win32/common/native_window.h"

struct NativeWindow {
    Window window = 0;  // the X window (client area)
    Cursor cursor = 0;  // the class's cursor; None for the server's default
};

struct WindowRecord;

// The live window whose X window this is, or null.
WindowRecord* windowOfXWindow(Window xWindow);
