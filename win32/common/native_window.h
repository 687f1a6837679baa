// Internal to the Linux platform: the window system's own window behind an
// HWND, on which the OpenGL device puts its context. Opaque to the device:
// each window system defines it (win32/x11/native_window.h), and only that
// window system and its GL context code look inside.
#pragma once

#include "win32/win32.h"

struct NativeWindow;

// Null when hWnd is not a live window of this process, or when nothing may
// draw on it any more (being destroyed, or its window or display gone).
const NativeWindow* nativeWindowOf(HWND hWnd);

// True while nothing of the window can be seen: it is unmapped (minimised,
// say), or lies wholly outside the screen. Told by the window system's
// events, with no round trip; false where the window system cannot tell.
bool windowIsUnseen(HWND hWnd);

// The vertical refresh rate, in Hz, of the display mode of the screen that
// shows the window; 0 when the window system does not know it.
double displayRefreshRate(HWND hWnd);
