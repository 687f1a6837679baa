// F5 and F6 on Wayland sessions. There the X server (XWayland) sees no key
// while a native Wayland window has the focus, so the keys come from the
// desktop portal's global shortcuts; where the desktop offers none, a finished
// save of main.fx or of a file it includes counts as one F5 press. On an X11
// session none of this starts: the server sees every key.
#pragma once

#include "win32/x11/x11_connection.h"

// At the first window, once: on a Wayland session, says on standard error how
// F5 is read once that is known, asks the desktop for the shortcuts and,
// until it has bound them, watches the compiled files.
void startDesktopKeys(const X11Connection& c, Window window);

struct DesktopKeyState {
    bool held = false;
    bool pressedSince = false;  // cleared by the call
};

// What the desktop adds to the key's state; reads the bus and the watch
// without waiting.
DesktopKeyState takeDesktopKeyState(int virtualKey);
