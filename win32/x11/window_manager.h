// What a window needs from the window manager, when one is running: the
// frame it puts around the window, and the hints that ask for our title,
// class, decorations and position.
#pragma once

#include <string>

#include "win32/x11/x11_connection.h"

struct FrameExtents {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

// True when an EWMH window manager announces itself on the root window.
bool windowManagerRunning(const X11Connection& c);

// Asks the window manager for the frame it will give this (unmapped)
// window and waits briefly for the answer; false when none comes.
bool requestFrameExtents(const X11Connection& c, Window window, FrameExtents* extents);

void setWindowTitle(const X11Connection& c, Window window, const std::string& title);
void setWindowClassHint(const X11Connection& c, Window window, const std::string& className);
// WM_DELETE_WINDOW and _NET_WM_PING, with _NET_WM_PID and WM_CLIENT_MACHINE.
void setWindowProtocols(const X11Connection& c, Window window);
// Sends a _NET_WM_PING back to the root window, as the window manager asks.
void answerPing(const X11Connection& c, const XClientMessageEvent& ping);
void setUndecorated(const X11Connection& c, Window window);
// The outer top-left corner is where it was asked for, and the size is ours.
void setPlacementHints(const X11Connection& c, Window window, int x, int y, int width, int height);
