// Internal to the Linux platform: the X11 display and window behind an HWND,
// for the OpenGL device that puts its context on that window. Nothing else
// of X11 leaves win32/x11.
#pragma once

#include "win32/win32.h"
#include "win32/x11/dead_connection_guard.h"

struct _XDisplay;

struct NativeWindow {
    _XDisplay* display;    // the connection the window lives on
    unsigned long window;  // the X window id (client area)
    int screen;
};

// False when hWnd is not a live window of this process.
bool nativeWindowOf(HWND hWnd, NativeWindow* out);
