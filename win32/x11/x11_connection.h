// The one connection to the X server that every part of the layer shares.
#pragma once

#include <X11/Xlib.h>

struct X11Atoms {
    Atom wmProtocols;
    Atom wmDeleteWindow;
    Atom netWmPing;
    Atom utf8String;
    Atom netWmName;
    Atom netWmPid;
    Atom netFrameExtents;
    Atom netRequestFrameExtents;
    Atom netSupportingWmCheck;
    Atom motifWmHints;
};

struct X11Connection {
    Display* display = nullptr;
    int screen = 0;
    Window root = 0;
    X11Atoms atoms = {};
    // Set when the server went away; the display must not be used again.
    bool lost = false;
};

// "X display lost: the window is gone" on standard error, once however many
// times the loss is noticed. Async-signal-safe.
void sayDisplayLost();

// The connection, opened on the first call that needs it; null when no
// display can be opened or the one we had is gone.
X11Connection* openX11Connection();

// The connection if it is open and alive, without trying to open one.
X11Connection* currentX11Connection();

// True once after the connection was lost, so that the windows can be told.
bool takeConnectionLoss();
