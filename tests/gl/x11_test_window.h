// A window of the layer under test with a window procedure that records
// every message it gets, and a message loop that runs until a condition
// holds. The procedure hands everything to DefWindowProcA unless told to
// refuse a message, so the layer's defaults are what the tests see.
#pragma once

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "win32/win32.h"

namespace tovu::test {

struct SeenMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class TestWindow {
public:
    explicit TestWindow(const std::string& title, DWORD style = WS_OVERLAPPEDWINDOW, int x = 0, int y = 0,
                        int width = 320, int height = 240);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    HWND handle() const { return handle_; }
    // The X window behind the handle, 0 once nativeWindowOf refuses it.
    unsigned long xWindow() const;

    // Messages whose window procedure result is 0 without DefWindowProcA.
    std::set<UINT> refused;
    std::vector<SeenMessage> seen;
    std::vector<MSG> quits;  // WM_QUIT as PeekMessageA handed it out
    // Whether nativeWindowOf still offered the X window inside WM_DESTROY.
    bool drawableDuringDestroy = false;

    // Runs PeekMessageA/TranslateMessage/DispatchMessageA until the
    // condition holds or the timeout passes.
    bool pumpUntil(const std::function<bool()>& condition,
                   std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));
    // Pumps until a message of this kind was seen (with this wParam, if one
    // is given); returns it, or fails the test.
    SeenMessage waitFor(UINT message, long wParam = -1,
                        std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));
    // Only messages of these kinds, in order.
    std::vector<SeenMessage> only(const std::set<UINT>& kinds) const;

    static LRESULT CALLBACK procedure(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    HWND handle_ = nullptr;
};

// The class every TestWindow uses, registered once per process.
const char* testWindowClass();

}  // namespace tovu::test
