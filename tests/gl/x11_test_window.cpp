#include "tests/gl/x11_test_window.h"

#include <gtest/gtest.h>

#include <map>

#include "tests/support/x_wait.h"
#include "win32/x11/native_window.h"

namespace tovu::test {

namespace {

std::map<HWND, TestWindow*>& windows() {
    static std::map<HWND, TestWindow*> byHandle;
    return byHandle;
}

// Messages sent before CreateWindowExA returns have no TestWindow yet.
TestWindow* gCreating = nullptr;

}  // namespace

const char* testWindowClass() {
    static const char* name = [] {
        WNDCLASSEXA c = {};
        c.cbSize = sizeof c;
        c.lpfnWndProc = TestWindow::procedure;
        c.hInstance = GetModuleHandleA(nullptr);
        c.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
        c.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        c.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        c.lpszClassName = "layer test";
        return RegisterClassExA(&c) ? "layer test" : nullptr;
    }();
    return name;
}

TestWindow::TestWindow(const std::string& title, DWORD style, int x, int y, int width, int height) {
    gCreating = this;
    handle_ = CreateWindowExA(0, testWindowClass(), title.c_str(), style, x, y, width, height, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    gCreating = nullptr;
    if (handle_) {
        windows()[handle_] = this;
        ShowWindow(handle_, SW_SHOW);
        UpdateWindow(handle_);
    }
}

TestWindow::~TestWindow() {
    refused.clear();
    DestroyWindow(handle_);
    windows().erase(handle_);
    // The next test must not find this window's leftovers in the queue.
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
}

unsigned long TestWindow::xWindow() const {
    const NativeWindow* native = nativeWindowOf(handle_);
    return native ? native->window : 0;
}

LRESULT CALLBACK TestWindow::procedure(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto found = windows().find(hWnd);
    TestWindow* self = found != windows().end() ? found->second : gCreating;
    if (self) {
        self->seen.push_back({message, wParam, lParam});
        if (message == WM_DESTROY) {
            self->drawableDuringDestroy = nativeWindowOf(hWnd) != nullptr;
        }
        if (self->refused.count(message)) {
            return 0;
        }
    }
    return DefWindowProcA(hWnd, message, wParam, lParam);
}

bool TestWindow::pumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    return eventually(
        [&] {
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
                if (m.message == WM_QUIT) {
                    quits.push_back(m);
                    continue;
                }
                TranslateMessage(&m);
                DispatchMessageA(&m);
            }
            return condition();
        },
        timeout);
}

SeenMessage TestWindow::waitFor(UINT message, long wParam, std::chrono::milliseconds timeout) {
    SeenMessage found = {WM_NULL, 0, 0};
    size_t searched = 0;
    pumpUntil(
        [&] {
            for (; searched < seen.size(); ++searched) {
                const SeenMessage& s = seen[searched];
                if (s.message == message && (wParam < 0 || s.wParam == WPARAM(wParam))) {
                    found = s;
                    return true;
                }
            }
            return false;
        },
        timeout);
    EXPECT_EQ(found.message, message) << "message 0x" << std::hex << message << " with wParam 0x" << wParam
                                      << " never arrived";
    return found;
}

std::vector<SeenMessage> TestWindow::only(const std::set<UINT>& kinds) const {
    std::vector<SeenMessage> picked;
    for (const SeenMessage& s : seen) {
        if (kinds.count(s.message)) {
            picked.push_back(s);
        }
    }
    return picked;
}

}  // namespace tovu::test
