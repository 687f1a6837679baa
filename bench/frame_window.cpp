#include "bench/frame_window.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "win32/x11/native_window.h"
#include "win32/x11/x11_connection.h"

void swapCurrentWindow() { glXSwapBuffers(glXGetCurrentDisplay(), glXGetCurrentDrawable()); }

namespace {

// A channel of a pixel under its mask, scaled to eight bits.
uint8_t channelOf(unsigned long pixel, unsigned long mask) {
    if (!mask) return 0;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    unsigned long top = mask >> shift;
    return uint8_t(((pixel & mask) >> shift) * 255 / top);
}

}  // namespace

bool captureWindow(HWND window, int width, int height, std::vector<uint8_t>* rgb) {
    const NativeWindow* native = nativeWindowOf(window);
    if (!native) return false;
    XImage* image = XGetImage(currentX11Connection()->display, native->window, 0, 0, unsigned(width), unsigned(height),
                              AllPlanes, ZPixmap);
    if (!image) return false;
    rgb->resize(size_t(width) * size_t(height) * 3);
    uint8_t* out = rgb->data();
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned long pixel = XGetPixel(image, x, y);
            *out++ = channelOf(pixel, image->red_mask);
            *out++ = channelOf(pixel, image->green_mask);
            *out++ = channelOf(pixel, image->blue_mask);
        }
    }
    XDestroyImage(image);
    return true;
}
