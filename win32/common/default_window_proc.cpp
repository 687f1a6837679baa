#include "win32/common/message_queue.h"
#include "win32/common/window_system.h"

namespace {

constexpr LPARAM kAltHeldBit = LPARAM(1) << 29;

}  // namespace

LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    switch (Msg) {
    case WM_CLOSE: DestroyWindow(hWnd); return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (lParam & kAltHeldBit)) {
            postMessage(hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_CLOSE: sendMessageNow(hWnd, WM_CLOSE, 0, 0); break;
        case SC_SCREENSAVE: startScreenSaver(); break;
        }
        return 0;
    default:
        // WM_IME_SETCONTEXT included: there is no input-method window here
        // to show or hide.
        return 0;
    }
}
