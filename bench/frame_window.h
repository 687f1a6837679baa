// The benchmark's own hold on the window, apart from the GL code: GLX's
// header brings the old GL header, which meets glcorearb.h nowhere.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx/d3d9.h"

// Swaps the drawable of the current GL context: the child of the program's
// window that the device draws into, not the window itself (a swap of the
// window is refused, BadMatch, since the device draws into a child).
void swapCurrentWindow();

// What the X server shows in the window's width x height top-left corner,
// three bytes (r, g, b) a pixel, rows from the top: the picture a user sees,
// whichever way it got there. False when the window cannot be read.
bool captureWindow(HWND window, int width, int height, std::vector<uint8_t>* rgb);
