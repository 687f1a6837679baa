// The system-wide key state behind GetAsyncKeyState, from XInput 2 raw key
// events, which arrive whichever window has the focus: held keys from raw
// presses and releases, checked now and then against the server's keymap
// without waiting for its answer (held_keys.h), and "pressed since the last
// query" from raw presses. Without XInput 2.1 the keymap is asked each call.
#pragma once

#include <X11/Xlib.h>

#include "win32/x11/x11_connection.h"

// Selects raw key events on the root window and reads the keys already
// down; without XInput 2 it says so once on standard error and the
// pressed-since bit stays 0.
void startRawKeyEvents(const X11Connection& c);

// True when the event was a raw key event and has been counted.
bool takeRawKeyEvent(XEvent& event);
