#include "app/window.h"

const char* const windowClassName = "tovu";

// Static initialization fills everything but hInstance, which main stores
// before it registers the class.
WNDCLASSEXA windowClass = {
    sizeof(WNDCLASSEXA),
    CS_VREDRAW | CS_HREDRAW | CS_CLASSDC,
    windowProc,
    0,
    0,
    NULL,
    LoadIconA(NULL, IDI_APPLICATION),
    LoadCursorA(NULL, IDC_ARROW),
    (HBRUSH)GetStockObject(BLACK_BRUSH),
    NULL,
    windowClassName,
    NULL,
};

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DESTROY:
    case WM_CLOSE:
        // WM_CLOSE is not passed on: the window stays until the process ends.
        PostQuitMessage(0);
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) {
            PostQuitMessage(0);
        }
        break;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_MONITORPOWER:
        case SC_SCREENSAVE: return 0;
        }
        break;
    case WM_IME_SETCONTEXT:
        // The input method's own windows would cover the picture.
        lParam &= (LPARAM)(DWORD)~ISC_SHOWUIALL;
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}
