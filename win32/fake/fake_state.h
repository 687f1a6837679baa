// Internal to win32/fake: the state behind the fake functions.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "win32/fake/fake_win32.h"

struct FakeWindow {
    FakeWindowInfo info;
    WNDPROC procedure;
};

struct FakeWin32State {
    std::map<std::string, WNDCLASSEXA> classes;
    std::vector<std::unique_ptr<FakeWindow>> windows;
    std::deque<MSG> postedMessages;
    bool quitPosted = false;
    int quitCode = 0;
    std::function<void(const MSG&)> whileDispatching;
    std::map<int, std::deque<SHORT>> keyStates;
    std::deque<DWORD> times;
    DWORD lastTime = 0;
    int cursorCount = 0;
};

FakeWin32State& fakeWin32();
FakeWindow* fakeWindowOf(HWND window);
std::string messageName(UINT message);
std::string messageText(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window procedure at once, as SendMessage does.
LRESULT sendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
