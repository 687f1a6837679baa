// The swap of a window's GL frame buffers, apart from the GL code: GLX's
// header brings the old GL header, which meets glcorearb.h nowhere.
#pragma once

#include "gfx/d3d9.h"

// False when the window has no X window behind it.
bool swapWindowBuffers(HWND window);
