// The thread's message queue: posted messages in order, WM_QUIT after them.
#include "fake/trace.h"
#include "win32/fake/fake_state.h"

std::string messageName(UINT message) {
    static const std::map<UINT, const char*> names = {
        {WM_NULL, "WM_NULL"},
        {WM_CREATE, "WM_CREATE"},
        {WM_DESTROY, "WM_DESTROY"},
        {WM_ACTIVATE, "WM_ACTIVATE"},
        {WM_SETFOCUS, "WM_SETFOCUS"},
        {WM_KILLFOCUS, "WM_KILLFOCUS"},
        {WM_CLOSE, "WM_CLOSE"},
        {WM_QUIT, "WM_QUIT"},
        {WM_KEYDOWN, "WM_KEYDOWN"},
        {WM_KEYUP, "WM_KEYUP"},
        {WM_CHAR, "WM_CHAR"},
        {WM_SYSKEYDOWN, "WM_SYSKEYDOWN"},
        {WM_SYSKEYUP, "WM_SYSKEYUP"},
        {WM_SYSCHAR, "WM_SYSCHAR"},
        {WM_SYSCOMMAND, "WM_SYSCOMMAND"},
        {WM_IME_SETCONTEXT, "WM_IME_SETCONTEXT"},
    };
    auto named = names.find(message);
    return named != names.end() ? named->second : hexNumber(message);
}

std::string messageText(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return nameOf(window) + ", " + messageName(message) + ", " + hexNumber(wParam) + ", " + hexNumber((uint64_t)lParam);
}

void fakePostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG posted = {};
    posted.hwnd = window;
    posted.message = message;
    posted.wParam = wParam;
    posted.lParam = lParam;
    fakeWin32().postedMessages.push_back(posted);
}

size_t fakeQueuedMessageCount() { return fakeWin32().postedMessages.size() + (fakeWin32().quitPosted ? 1 : 0); }

void fakeWhileDispatching(std::function<void(const MSG&)> hook) { fakeWin32().whileDispatching = std::move(hook); }

// Posted messages first; the quit request once none is left, as Win32 does.
static bool nextMessage(MSG* message, bool remove) {
    FakeWin32State& s = fakeWin32();
    if (!s.postedMessages.empty()) {
        *message = s.postedMessages.front();
        if (remove) {
            s.postedMessages.pop_front();
        }
        return true;
    }
    if (s.quitPosted) {
        *message = MSG{};
        message->message = WM_QUIT;
        message->wParam = (WPARAM)s.quitCode;
        if (remove) {
            s.quitPosted = false;
        }
        return true;
    }
    return false;
}

BOOL WINAPI PeekMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT remove) {
    std::string line = "PeekMessageA(" + nameOf(window) + ", " + std::to_string(filterMin) + ", " +
                       std::to_string(filterMax) + ", " + std::to_string(remove) + ")";
    MSG found;
    if (!message || !nextMessage(&found, (remove & PM_REMOVE) != 0)) {
        traceLine(line + " = 0");
        return FALSE;
    }
    *message = found;
    traceLine(line + " = 1 " + messageText(found.hwnd, found.message, found.wParam, found.lParam));
    return TRUE;
}

BOOL WINAPI TranslateMessage(const MSG* message) {
    traceLine("TranslateMessage(" + (message ? messageName(message->message) : "null") + ") = 0");
    return FALSE;
}

LRESULT WINAPI DispatchMessageA(const MSG* message) {
    if (!message) {
        traceLine("DispatchMessageA(null)");
        return 0;
    }
    traceLine("DispatchMessageA(" + messageText(message->hwnd, message->message, message->wParam, message->lParam) +
              ")");
    MSG dispatched = *message;
    if (fakeWin32().whileDispatching) {
        fakeWin32().whileDispatching(dispatched);
    }
    return sendToWindow(dispatched.hwnd, dispatched.message, dispatched.wParam, dispatched.lParam);
}

VOID WINAPI PostQuitMessage(int exitCode) {
    traceLine("PostQuitMessage(" + std::to_string(exitCode) + ")");
    fakeWin32().quitPosted = true;
    fakeWin32().quitCode = exitCode;
}
