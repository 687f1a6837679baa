// What a unit test scripts and inspects of the fake Win32: the message
// queue, the key states per GetAsyncKeyState call, the timeGetTime values,
// and the windows made. Failures are scripted through call_script.h with the
// function's name.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "win32/win32.h"

// Back to a fresh process: no class, no window, empty queue, empty scripts,
// empty trace. The stock objects keep their handles.
void resetFakeWin32();

// A posted message, in queue order after those already posted. WM_QUIT may
// be posted this way too, ahead of later messages.
void fakePostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
size_t fakeQueuedMessageCount();

// Runs inside each DispatchMessageA, before the window procedure, so a test
// can post messages that arrive while the drain dispatches.
void fakeWhileDispatching(std::function<void(const MSG&)> hook);

// The results of the next GetAsyncKeyState(vKey) calls, one per call; 0 once
// they are used up.
void fakeScriptKeyStates(int vKey, std::vector<SHORT> results);

// The results of the next timeGetTime calls; the last one repeats after.
void fakeScriptTimes(std::vector<DWORD> results);

struct FakeWindowInfo {
    std::string className;
    std::string title;
    DWORD exStyle;
    DWORD style;
    int x, y, width, height;
    bool visible;
    bool destroyed;
};
HWND fakeLastWindow();
FakeWindowInfo fakeWindowInfo(HWND window);

// The handles the stock calls give out.
HINSTANCE fakeModuleHandle();
HICON fakeApplicationIcon();
HCURSOR fakeArrowCursor();
HBRUSH fakeBlackBrush();
