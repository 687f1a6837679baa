#include <X11/Xutil.h>
#include <X11/cursorfont.h>

#include <algorithm>

#include "win32/common/message_queue.h"
#include "win32/common/win32_state.h"
#include "win32/common/window_record.h"
#include "win32/common/window_system.h"
#include "win32/x11/desktop_keys.h"
#include "win32/x11/native_window.h"
#include "win32/x11/screen_saver.h"
#include "win32/x11/window_manager.h"
#include "win32/x11/x11_connection.h"
#include "win32/x11/x11_platform.h"

namespace {

constexpr long kWindowEvents =
    KeyPressMask | KeyReleaseMask | FocusChangeMask | StructureNotifyMask | ExposureMask | PropertyChangeMask;

// The windows' X parts, for as long as their records.
NativeWindow& newNativeWindow() { return gX11.windows.emplace_back(); }

Cursor invisibleCursor(Display* display, Window window) {
    Cursor& invisible = gX11.cursors.invisible;
    if (!invisible) {
        char empty[1] = {0};
        Pixmap bitmap = XCreateBitmapFromData(display, window, empty, 1, 1);
        XColor black = {};
        invisible = XCreatePixmapCursor(display, bitmap, bitmap, &black, &black, 0, 0);
        XFreePixmap(display, bitmap);
    }
    return invisible;
}

Cursor classCursor(Display* display, const WindowClassRecord& windowClass) {
    if (!isArrowCursor(windowClass.cursor)) {
        return None;
    }
    Cursor& arrow = gX11.cursors.arrow;
    if (!arrow) {
        arrow = XCreateFontCursor(display, XC_left_ptr);
    }
    return arrow;
}

void applyCursor(const X11Connection& c, WindowRecord& w) {
    if (w.nativeWindowGone) {
        return;
    }
    if (gX11.cursors.showCount < 0) {
        XDefineCursor(c.display, w.native->window, invisibleCursor(c.display, w.native->window));
    } else if (w.native->cursor) {
        XDefineCursor(c.display, w.native->window, w.native->cursor);
    } else {
        XUndefineCursor(c.display, w.native->window);
    }
}

bool isDecorated(DWORD style) { return !(style & WS_POPUP) && (style & WS_CAPTION); }

// With a window manager the requested size is the outer one, frame
// included, as on Windows; without one there is no frame to subtract.
void fitClientToOuterSize(const X11Connection& c, WindowRecord& w, int width, int height) {
    FrameExtents frame;
    if (!windowManagerRunning(c) || !requestFrameExtents(c, w.native->window, &frame)) {
        return;
    }
    w.clientWidth = std::max(1, width - frame.left - frame.right);
    w.clientHeight = std::max(1, height - frame.top - frame.bottom);
    XResizeWindow(c.display, w.native->window, w.clientWidth, w.clientHeight);
}

// The pixel nearest to a stock brush's grey; false for no background.
bool backgroundPixel(const X11Connection& c, HBRUSH brush, unsigned long* pixel) {
    XColor colour = {};
    if (!greyOfBrush(brush, &colour.red)) {
        return false;
    }
    colour.green = colour.blue = colour.red;
    if (!XAllocColor(c.display, DefaultColormap(c.display, c.screen), &colour)) {
        colour.pixel = BlackPixel(c.display, c.screen);
    }
    *pixel = colour.pixel;
    return true;
}

Window createXWindow(const X11Connection& c, const WindowRecord& w, int x, int y) {
    XSetWindowAttributes attributes = {};
    unsigned long mask = CWEventMask | CWBorderPixel;
    attributes.event_mask = kWindowEvents;
    attributes.border_pixel = BlackPixel(c.display, c.screen);
    if (backgroundPixel(c, w.windowClass->background, &attributes.background_pixel)) {
        mask |= CWBackPixel;
    }
    return XCreateWindow(c.display, c.root, x, y, static_cast<unsigned>(w.clientWidth),
                         static_cast<unsigned>(w.clientHeight), 0, CopyFromParent, InputOutput, CopyFromParent, mask,
                         &attributes);
}

void focusWhenNoWindowManager(const X11Connection& c, Window window) {
    // Windows activates a window that is shown; without a window manager
    // nobody else would give it the keyboard.
    if (windowManagerRunning(c)) {
        return;
    }
    XWindowAttributes attributes;
    if (XGetWindowAttributes(c.display, window, &attributes) && attributes.map_state == IsViewable) {
        XSetInputFocus(c.display, window, RevertToParent, CurrentTime);
    }
}

}  // namespace

HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y,
                            int nWidth, int nHeight, HWND /*hWndParent*/, HMENU /*hMenu*/, HINSTANCE /*hInstance*/,
                            LPVOID /*lpParam*/) {
    const WindowClassRecord* windowClass = findWindowClass(lpClassName);
    if (!windowClass) {
        return nullptr;
    }
    X11Connection* c = openX11Connection();
    if (!c) {
        return nullptr;
    }
    WindowRecord* w = newWindowRecord(windowClass, lpWindowName, dwStyle, dwExStyle, nWidth, nHeight);
    NativeWindow& native = newNativeWindow();
    w->native = &native;
    native.window = createXWindow(*c, *w, X, Y);

    setWindowTitle(*c, native.window, w->title);
    setWindowClassHint(*c, native.window, windowClass->name);
    setWindowProtocols(*c, native.window);
    if (!isDecorated(dwStyle)) {
        setUndecorated(*c, native.window);
    } else {
        fitClientToOuterSize(*c, *w, std::max(1, nWidth), std::max(1, nHeight));
    }
    setPlacementHints(*c, native.window, X, Y, w->clientWidth, w->clientHeight);
    native.cursor = classCursor(c->display, *windowClass);
    applyCursor(*c, *w);
    suspendScreenSaver(*c);
    startDesktopKeys(*c, native.window);
    XFlush(c->display);

    if (dwStyle & WS_VISIBLE) {
        ShowWindow(w, SW_SHOW);
    }
    return w;
}

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
    WindowRecord* w = liveWindow(hWnd);
    X11Connection* c = currentX11Connection();
    if (!w || !c || w->nativeWindowGone) {
        return FALSE;
    }
    BOOL wasVisible = w->visible ? TRUE : FALSE;
    if (nCmdShow == SW_HIDE) {
        XUnmapWindow(c->display, w->native->window);
        w->visible = false;
        XFlush(c->display);
        return wasVisible;
    }
    if (!w->visible) {
        XMapRaised(c->display, w->native->window);
        XSync(c->display, False);
        w->visible = true;
        focusWhenNoWindowManager(*c, w->native->window);
        XFlush(c->display);
    }
    return wasVisible;
}

BOOL WINAPI UpdateWindow(HWND hWnd) {
    // There is no invalid region to paint: the device draws every frame.
    WindowRecord* w = liveWindow(hWnd);
    X11Connection* c = currentX11Connection();
    if (!w) {
        return FALSE;
    }
    if (c) {
        XFlush(c->display);
    }
    return TRUE;
}

BOOL WINAPI DestroyWindow(HWND hWnd) {
    WindowRecord* w = liveWindow(hWnd);
    if (!w || w->destroying) {
        return FALSE;
    }
    w->destroying = true;
    sendMessageNow(w, WM_DESTROY, 0, 0);
    X11Connection* c = currentX11Connection();
    if (c && !w->nativeWindowGone) {
        XDestroyWindow(c->display, w->native->window);
        XFlush(c->display);
    }
    w->nativeWindowGone = true;
    w->destroyed = true;
    if (c && liveWindows().empty()) {
        resumeScreenSaver(*c);
    }
    return TRUE;
}

int WINAPI ShowCursor(BOOL bShow) {
    int& showCount = gX11.cursors.showCount;
    showCount += bShow ? 1 : -1;
    if (X11Connection* c = currentX11Connection()) {
        for (WindowRecord* w : liveWindows()) {
            applyCursor(*c, *w);
        }
        XFlush(c->display);
    }
    return showCount;
}

const NativeWindow* nativeWindowOf(HWND hWnd) {
    WindowRecord* w = liveWindow(hWnd);
    if (!w || !currentX11Connection() || w->nativeWindowGone || w->destroying) {
        return nullptr;
    }
    return w->native;
}

bool windowIsUnseen(HWND hWnd) {
    WindowRecord* w = liveWindow(hWnd);
    return w && (w->unmapped || w->offScreen);
}

WindowRecord* windowOfXWindow(Window xWindow) {
    // Every event asks: no list of the live windows is made for it.
    for (const auto& w : gWin32.windows) {
        if (!w->destroyed && w->native && w->native->window == xWindow) {
            return w.get();
        }
    }
    return nullptr;
}

void lastWindowGone() {
    if (X11Connection* c = currentX11Connection()) {
        resumeScreenSaver(*c);
    }
}
