// Module, stock objects, keyboard, clock, sleep and the debugger output.
#include "fake/call_script.h"
#include "fake/trace.h"
#include "win32/fake/fake_state.h"

namespace {

struct StockObjects {
    int module, applicationIcon, arrowCursor, blackBrush;
};

StockObjects& stock() {
    static StockObjects objects;
    static bool named = false;
    if (!named) {
        named = true;
        namePermanently(&objects.module, "module");
        namePermanently(&objects.applicationIcon, "applicationIcon");
        namePermanently(&objects.arrowCursor, "arrowCursor");
        namePermanently(&objects.blackBrush, "blackBrush");
    }
    return objects;
}

std::string resourceName(LPCSTR name) {
    // Names below 0x10000 are resource numbers, not strings.
    if ((ULONG_PTR)name < 0x10000) {
        return std::to_string((ULONG_PTR)name);
    }
    return quoted(name);
}

}  // namespace

HINSTANCE fakeModuleHandle() { return (HINSTANCE)&stock().module; }
HICON fakeApplicationIcon() { return (HICON)&stock().applicationIcon; }
HCURSOR fakeArrowCursor() { return (HCURSOR)&stock().arrowCursor; }
HBRUSH fakeBlackBrush() { return (HBRUSH)&stock().blackBrush; }

void resetFakeWin32() {
    fakeWin32() = FakeWin32State{};
    clearScriptedOutcomes();
    forgetNames();
    observeTrace(nullptr);
    clearTrace();
}

void fakeScriptKeyStates(int vKey, std::vector<SHORT> results) {
    auto& queued = fakeWin32().keyStates[vKey];
    queued.insert(queued.end(), results.begin(), results.end());
}

void fakeScriptTimes(std::vector<DWORD> results) {
    auto& queued = fakeWin32().times;
    queued.insert(queued.end(), results.begin(), results.end());
}

HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName) {
    HMODULE module = moduleName ? nullptr : fakeModuleHandle();
    traceLine("GetModuleHandleA(" + quoted(moduleName) + ") = " + nameOf(module));
    return module;
}

HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR iconName) {
    HICON icon = !instance && iconName == IDI_APPLICATION ? fakeApplicationIcon() : nullptr;
    traceLine("LoadIconA(" + nameOf(instance) + ", " + resourceName(iconName) + ") = " + nameOf(icon));
    return icon;
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR cursorName) {
    HCURSOR cursor = !instance && cursorName == IDC_ARROW ? fakeArrowCursor() : nullptr;
    traceLine("LoadCursorA(" + nameOf(instance) + ", " + resourceName(cursorName) + ") = " + nameOf(cursor));
    return cursor;
}

HGDIOBJ WINAPI GetStockObject(int object) {
    HGDIOBJ found = object == BLACK_BRUSH ? (HGDIOBJ)fakeBlackBrush() : nullptr;
    traceLine("GetStockObject(" + std::to_string(object) + ") = " + nameOf(found));
    return found;
}

int WINAPI ShowCursor(BOOL show) {
    int count = fakeWin32().cursorCount += show ? 1 : -1;
    traceLine("ShowCursor(" + std::to_string(show) + ") = " + std::to_string(count));
    return count;
}

SHORT WINAPI GetAsyncKeyState(int vKey) {
    auto& queued = fakeWin32().keyStates[vKey];
    SHORT state = 0;
    if (!queued.empty()) {
        state = queued.front();
        queued.pop_front();
    }
    traceLine("GetAsyncKeyState(" + std::to_string(vKey) + ") = " + hexNumber((WORD)state));
    return state;
}

DWORD WINAPI timeGetTime(void) {
    FakeWin32State& s = fakeWin32();
    if (!s.times.empty()) {
        s.lastTime = s.times.front();
        s.times.pop_front();
    }
    traceLine("timeGetTime() = " + std::to_string(s.lastTime));
    return s.lastTime;
}

VOID WINAPI Sleep(DWORD milliseconds) { traceLine("Sleep(" + std::to_string(milliseconds) + ")"); }

VOID WINAPI OutputDebugStringA(LPCSTR text) { traceLine("OutputDebugStringA(" + quoted(text) + ")"); }
