#include <algorithm>
#include <deque>
#include <memory>

#include "win32/common/message_queue.h"
#include "win32/common/win32_state.h"
#include "win32/common/window_record.h"
#include "win32/common/window_system.h"

namespace {

std::deque<std::unique_ptr<WindowRecord>>& windows() { return gWin32.windows; }

}  // namespace

WindowRecord* newWindowRecord(const WindowClassRecord* windowClass, LPCSTR title, DWORD style, DWORD exStyle, int width,
                              int height) {
    gWin32.windowThread = std::this_thread::get_id();
    windows().push_back(std::make_unique<WindowRecord>());
    WindowRecord* w = windows().back().get();
    w->windowClass = windowClass;
    w->title = title ? title : "";
    w->style = style;
    w->exStyle = exStyle;
    w->clientWidth = std::max(1, width);
    w->clientHeight = std::max(1, height);
    return w;
}

WindowRecord* liveWindow(HWND hWnd) {
    if (!hWnd) {
        return nullptr;
    }
    for (const auto& w : windows()) {
        if (static_cast<HWND>(w.get()) == hWnd) {
            return w->destroyed ? nullptr : w.get();
        }
    }
    return nullptr;
}

std::vector<WindowRecord*> liveWindows() {
    std::vector<WindowRecord*> live;
    for (const auto& w : windows()) {
        if (!w->destroyed) {
            live.push_back(w.get());
        }
    }
    return live;
}

void finishLostWindow(HWND hWnd) {
    WindowRecord* w = liveWindow(hWnd);
    if (!w || w->destroying) {
        return;
    }
    w->destroying = true;
    w->nativeWindowGone = true;
    sendMessageNow(w, WM_DESTROY, 0, 0);
    w->destroyed = true;
    if (liveWindows().empty()) {
        lastWindowGone();
    }
}

BOOL WINAPI GetClientRect(HWND hWnd, RECT* lpRect) {
    WindowRecord* w = liveWindow(hWnd);
    if (!w || !lpRect) {
        return FALSE;
    }
    *lpRect = {0, 0, w->clientWidth, w->clientHeight};
    return TRUE;
}
