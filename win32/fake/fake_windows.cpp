// Window classes, windows and the default window procedure.
#include "fake/call_script.h"
#include "fake/trace.h"
#include "win32/fake/fake_state.h"

FakeWin32State& fakeWin32() {
    static FakeWin32State instance;
    return instance;
}

FakeWindow* fakeWindowOf(HWND window) {
    for (auto& made : fakeWin32().windows) {
        if ((HWND)made.get() == window) {
            return made.get();
        }
    }
    return nullptr;
}

HWND fakeLastWindow() {
    auto& windows = fakeWin32().windows;
    return windows.empty() ? nullptr : (HWND)windows.back().get();
}

FakeWindowInfo fakeWindowInfo(HWND window) {
    FakeWindow* made = fakeWindowOf(window);
    return made ? made->info : FakeWindowInfo{};
}

LRESULT sendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    FakeWindow* target = fakeWindowOf(window);
    if (!target || target->info.destroyed || !target->procedure) {
        return 0;
    }
    return target->procedure(window, message, wParam, lParam);
}

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* c) {
    std::string line = "RegisterClassExA(";
    if (c) {
        line += "cbSize " + std::to_string(c->cbSize) + ", style " + hexNumber(c->style) + ", icon " +
                nameOf(c->hIcon) + ", cursor " + nameOf(c->hCursor) + ", brush " + nameOf(c->hbrBackground) +
                ", menu " + quoted(c->lpszMenuName) + ", class " + quoted(c->lpszClassName) + ", instance " +
                nameOf(c->hInstance) + ", small icon " + nameOf(c->hIconSm);
    } else {
        line += "null";
    }
    int32_t scripted;
    ATOM atom = 0;
    // Win32 refuses a record of the wrong size, and a class that exists.
    bool valid = c && c->cbSize == sizeof(WNDCLASSEXA) && c->lpszClassName && c->lpfnWndProc &&
                 !fakeWin32().classes.count(c->lpszClassName);
    if (!takeScriptedOutcome("RegisterClassExA", &scripted) && valid) {
        fakeWin32().classes[c->lpszClassName] = *c;
        atom = (ATOM)(0xC000 + fakeWin32().classes.size());
    }
    traceLine(line + ") = " + hexNumber(atom));
    return atom;
}

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                            int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter) {
    std::string line = "CreateWindowExA(" + hexNumber(exStyle) + ", " + quoted(className) + ", " + quoted(windowName) +
                       ", " + hexNumber(style) + ", " + std::to_string(x) + ", " + std::to_string(y) + ", " +
                       std::to_string(width) + ", " + std::to_string(height) + ", " + nameOf(parent) + ", " +
                       nameOf(menu) + ", " + nameOf(instance) + ", " + nameOf(parameter) + ")";
    int32_t scripted;
    auto registered = className ? fakeWin32().classes.find(className) : fakeWin32().classes.end();
    if (takeScriptedOutcome("CreateWindowExA", &scripted) || registered == fakeWin32().classes.end()) {
        traceLine(line + " = null");
        return nullptr;
    }
    auto window = std::make_unique<FakeWindow>();
    window->info = {className, windowName ? windowName : "", exStyle, style, x, y, width,
                    height,    (style & WS_VISIBLE) != 0,    false};
    window->procedure = registered->second.lpfnWndProc;
    HWND handle = (HWND)window.get();
    fakeWin32().windows.push_back(std::move(window));
    traceLine(line + " = " + nameNewObject(handle, "window"));
    return handle;
}

BOOL WINAPI DestroyWindow(HWND window) {
    FakeWindow* target = fakeWindowOf(window);
    bool destroyable = target && !target->info.destroyed;
    traceLine("DestroyWindow(" + nameOf(window) + ") = " + std::to_string(destroyable ? 1 : 0));
    if (destroyable) {
        sendToWindow(window, WM_DESTROY, 0, 0);
        target->info.destroyed = true;
        target->info.visible = false;
    }
    return destroyable ? TRUE : FALSE;
}

BOOL WINAPI ShowWindow(HWND window, int command) {
    FakeWindow* target = fakeWindowOf(window);
    BOOL wasVisible = target && target->info.visible;
    if (target) {
        target->info.visible = command != SW_HIDE;
    }
    traceLine("ShowWindow(" + nameOf(window) + ", " + std::to_string(command) + ") = " + std::to_string(wasVisible));
    return wasVisible;
}

BOOL WINAPI UpdateWindow(HWND window) {
    BOOL known = fakeWindowOf(window) != nullptr;
    traceLine("UpdateWindow(" + nameOf(window) + ") = " + std::to_string(known));
    return known;
}

BOOL WINAPI GetClientRect(HWND window, RECT* rect) {
    FakeWindow* target = fakeWindowOf(window);
    if (target && rect) {
        *rect = {0, 0, target->info.width, target->info.height};
    }
    traceLine("GetClientRect(" + nameOf(window) + ") = " + std::to_string(target && rect));
    return target && rect;
}

LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    traceLine("DefWindowProcA(" + messageText(window, message, wParam, lParam) + ")");
    // A scripted result stands for what the system would answer; the default
    // behaviour happens all the same.
    int32_t scripted = 0;
    LRESULT answer = takeScriptedOutcome("DefWindowProcA", &scripted) ? scripted : 0;
    switch (message) {
    case WM_CLOSE: DestroyWindow(window); return answer;
    case WM_SYSKEYDOWN:
        // Bit 29: the Alt key was down. Alt+F4 closes through the system menu.
        if (wParam == VK_F4 && (lParam & (1 << 29))) {
            fakePostMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return answer;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            sendToWindow(window, WM_CLOSE, 0, 0);
        }
        return answer;
    }
    return answer;
}
