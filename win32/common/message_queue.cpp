#include "win32/common/message_queue.h"

#include <deque>

#include "win32/common/win32_state.h"
#include "win32/common/window_record.h"
#include "win32/common/window_system.h"

namespace {

// Thread messages only, as Win32 reads a filter window of -1.
const HWND kThreadMessagesOnly = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));

bool passesFilter(const MSG& m, HWND hWnd, UINT first, UINT last) {
    if (hWnd == kThreadMessagesOnly ? m.hwnd != nullptr : hWnd && m.hwnd != hWnd) {
        return false;
    }
    return (first == 0 && last == 0) || (m.message >= first && m.message <= last);
}

bool takeFrom(std::deque<MSG>& queue, LPMSG out, HWND hWnd, UINT first, UINT last, bool remove) {
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (passesFilter(*it, hWnd, first, last)) {
            *out = *it;
            if (remove) {
                queue.erase(it);
            }
            return true;
        }
    }
    return false;
}

// A message may send others (WM_CLOSE leading to WM_DESTROY), so each is
// taken off before its window procedure runs.
void deliverSentMessages() {
    while (!gWin32.queue.sentFromOutside.empty()) {
        MSG m = gWin32.queue.sentFromOutside.front();
        gWin32.queue.sentFromOutside.pop_front();
        if (m.message == WM_DESTROY) {
            finishLostWindow(m.hwnd);
        } else {
            sendMessageNow(m.hwnd, m.message, m.wParam, m.lParam);
        }
    }
}

}  // namespace

MSG newMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return {hWnd, message, wParam, lParam, timeGetTime(), gWin32.queue.pointer};
}

void notePointerPosition(int x, int y) { gWin32.queue.pointer = {x, y}; }

LRESULT sendMessageNow(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRecord* w = liveWindow(hWnd);
    if (!w) {
        return 0;
    }
    return w->windowClass->procedure(hWnd, message, wParam, lParam);
}

void sendMessageLater(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    gWin32.queue.sentFromOutside.push_back(newMessage(hWnd, message, wParam, lParam));
}

void postMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    gWin32.queue.posted.push_back(newMessage(hWnd, message, wParam, lParam));
}

void queueInputMessage(const MSG& message) { gWin32.queue.input.push_back(message); }

BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
    if (!lpMsg) {
        return FALSE;
    }
    const bool remove = (wRemoveMsg & PM_REMOVE) != 0;
    pumpWindowSystemEvents();
    deliverSentMessages();
    if (takeFrom(gWin32.queue.posted, lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, remove)) {
        return TRUE;
    }
    // NOTE: WM_QUIT belongs to no window, so a window filter never sees it;
    // the range filter does not hold it back.
    if (gWin32.queue.quitPosted && (!hWnd || hWnd == kThreadMessagesOnly)) {
        *lpMsg = newMessage(nullptr, WM_QUIT, static_cast<WPARAM>(gWin32.queue.quitCode), 0);
        if (remove) {
            gWin32.queue.quitPosted = false;
        }
        return TRUE;
    }
    return takeFrom(gWin32.queue.input, lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, remove) ? TRUE : FALSE;
}

VOID WINAPI PostQuitMessage(int nExitCode) {
    gWin32.queue.quitPosted = true;
    gWin32.queue.quitCode = nExitCode;
}

LRESULT WINAPI DispatchMessageA(const MSG* lpMsg) {
    if (!lpMsg || !lpMsg->hwnd) {
        return 0;
    }
    return sendMessageNow(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}
