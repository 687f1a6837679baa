// The system-wide key state behind GetAsyncKeyState: held keys from the
// server's keymap, "pressed since the last query" from XInput 2 raw key
// events, which arrive whichever window has the focus.
#pragma once

#include <X11/Xlib.h>

#include "win32/x11/x11_connection.h"

// Selects raw key presses on the root window; without XInput 2 it says so
// once on standard error and the pressed-since bit stays 0.
void startRawKeyEvents(const X11Connection& c);

// True when the event was a raw key event and has been counted.
bool takeRawKeyEvent(XEvent& event);
