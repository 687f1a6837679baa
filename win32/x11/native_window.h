// Internal to the Linux platform: the X11 display and window behind an HWND,
// for the OpenGL device that puts its context on that window. Nothing else
// of X11 leaves win32/x11.
#pragma once

#include "win32/win32.h"

struct _XDisplay;

struct NativeWindow {
    _XDisplay* display;    // the connection the window lives on
    unsigned long window;  // the X window id (client area)
    int screen;
};

// False when hWnd is not a live window of this process.
bool nativeWindowOf(HWND hWnd, NativeWindow* out);

// Brackets a call into the GL driver that talks to the X server. Should the
// server go away during it, the driver would go on with the dead connection
// and crash; the program ends there instead, as it does when its window is
// gone, with exit code 0.
class DriverCallOnDisplay {
public:
    DriverCallOnDisplay();
    ~DriverCallOnDisplay();
    DriverCallOnDisplay(const DriverCallOnDisplay&) = delete;
    DriverCallOnDisplay& operator=(const DriverCallOnDisplay&) = delete;
};
