#include "app/main_loop.h"

#include "frame/frame_renderer.h"
#include "win32/win32.h"

// Removes and dispatches waiting messages; true when WM_QUIT was removed,
// which ends the drain at once.
static bool drainMessages(MSG* message) {
    while (PeekMessageA(message, NULL, 0, 0, PM_REMOVE)) {
        if (message->message == WM_QUIT) {
            return true;
        }
        TranslateMessage(message);
        DispatchMessageA(message);
    }
    return false;
}

void runMainLoop() {
    MSG message = {};
    bool quit = false;
    while (!quit) {
        quit = drainMessages(&message);
        renderFrame();
        Sleep(1);
    }
}
