// Windows with no window system beneath: records, messages and client size
// as Win32 keeps them, nothing on any screen. Showing one only marks it
// visible; no display is opened, whatever DISPLAY or WAYLAND_DISPLAY say.
#include <deque>

#include "win32/common/message_queue.h"
#include "win32/common/window_record.h"
#include "win32/common/window_system.h"
#include "win32/offscreen/native_window.h"

namespace {

// The windows' parts, for as long as their records.
std::deque<NativeWindow> gNativeWindows;

}  // namespace

HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int /*X*/,
                            int /*Y*/, int nWidth, int nHeight, HWND /*hWndParent*/, HMENU /*hMenu*/,
                            HINSTANCE /*hInstance*/, LPVOID /*lpParam*/) {
    const WindowClassRecord* windowClass = findWindowClass(lpClassName);
    if (!windowClass) {
        return nullptr;
    }
    // No frame is drawn anywhere, so the client area is the whole window.
    WindowRecord* w = newWindowRecord(windowClass, lpWindowName, dwStyle, dwExStyle, nWidth, nHeight);
    w->native = &gNativeWindows.emplace_back();
    w->visible = (dwStyle & WS_VISIBLE) != 0;
    return w;
}

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
    WindowRecord* w = liveWindow(hWnd);
    if (!w) {
        return FALSE;
    }
    BOOL wasVisible = w->visible ? TRUE : FALSE;
    w->visible = nCmdShow != SW_HIDE;
    return wasVisible;
}

BOOL WINAPI UpdateWindow(HWND hWnd) { return liveWindow(hWnd) ? TRUE : FALSE; }

BOOL WINAPI DestroyWindow(HWND hWnd) {
    WindowRecord* w = liveWindow(hWnd);
    if (!w || w->destroying) {
        return FALSE;
    }
    w->destroying = true;
    sendMessageNow(w, WM_DESTROY, 0, 0);
    w->nativeWindowGone = true;
    w->destroyed = true;
    return TRUE;
}

int WINAPI ShowCursor(BOOL bShow) {
    static int showCount = 0;
    showCount += bShow ? 1 : -1;
    return showCount;
}

SHORT WINAPI GetAsyncKeyState(int /*vKey*/) { return 0; }

const NativeWindow* nativeWindowOf(HWND hWnd) {
    WindowRecord* w = liveWindow(hWnd);
    if (!w || w->nativeWindowGone || w->destroying) {
        return nullptr;
    }
    return w->native;
}

// Nothing beneath sends events, starts a screen saver or keeps one off.
void pumpWindowSystemEvents() {}
void startScreenSaver() {}
void lastWindowGone() {}

// A window that is never shown has no screen to be off: it draws at the
// rate it is asked to.
bool windowIsUnseen(HWND) { return false; }

// Nor a display, nor its refresh.
double displayRefreshRate(HWND) { return 0; }
