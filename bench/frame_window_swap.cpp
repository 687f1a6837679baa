#include "bench/frame_window_swap.h"

#include <X11/Xlib.h>
#include <GL/glx.h>

#include "win32/x11/native_window.h"

bool swapWindowBuffers(HWND window) {
    NativeWindow native;
    if (!nativeWindowOf(window, &native)) return false;
    glXSwapBuffers(native.display, native.window);
    return true;
}
