// What the layer keeps of each registered class and each window. An HWND is
// a pointer to a WindowRecord; records live until the process ends, so a
// stale handle is recognised (and refused) rather than followed.
#pragma once

#include <string>
#include <vector>

#include "win32/win32.h"

struct NativeWindow;

struct WindowClassRecord {
    ATOM atom = 0;
    std::string name;
    UINT style = 0;
    WNDPROC procedure = nullptr;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
};

struct WindowRecord : HWND__ {
    const WindowClassRecord* windowClass = nullptr;
    std::string title;
    DWORD style = 0;
    DWORD exStyle = 0;
    // The window system's part, made with the record and living as long.
    NativeWindow* native = nullptr;
    int clientWidth = 0;
    int clientHeight = 0;
    bool visible = false;
    bool active = false;  // holds the keyboard focus
    // What the window system last said of where the window is, for
    // windowIsUnseen: unmapped, or its rectangle (in the root window's
    // coordinates, where its parent is the root) wholly off the screen.
    bool unmapped = false;
    bool offScreen = false;
    bool parentIsRoot = true;
    // The window system's window was destroyed by someone else or its
    // display is gone; WM_DESTROY is on its way and nothing may draw on it
    // any more.
    bool nativeWindowGone = false;
    bool destroying = false;
    bool destroyed = false;
};

// The class registered under this name or atom (MAKEINTATOM), or null.
const WindowClassRecord* findWindowClass(LPCSTR nameOrAtom);

// A window as CreateWindowExA records it before the window system makes its
// side: the class, the title, the styles and a client area of the size asked
// for, at least 1 x 1.
WindowRecord* newWindowRecord(const WindowClassRecord* windowClass, LPCSTR title, DWORD style, DWORD exStyle, int width,
                              int height);
// The record behind hWnd while the window exists, else null.
WindowRecord* liveWindow(HWND hWnd);
std::vector<WindowRecord*> liveWindows();

// Stock objects and system resources: stable tokens from static storage, so
// that they can be handed out before any display exists.
bool isArrowCursor(HCURSOR cursor);
// The grey level (0 to 0xFFFF) a stock brush paints; false for no
// background.
bool greyOfBrush(HBRUSH brush, unsigned short* grey);

// The window system's window went away under us (another client destroyed
// it, or the display is gone): the window procedure gets WM_DESTROY and the
// record is done, as if DestroyWindow had run.
void finishLostWindow(HWND hWnd);
