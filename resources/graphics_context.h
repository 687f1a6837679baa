// The Direct3D object and the device: created by main, reached by every other
// part through the one program-wide instance. It lives with the resources,
// below the entry, so that the program's folders include each other in one
// direction only: app, then frame, then resources.
#pragma once

#include "gfx/d3d9.h"

struct GraphicsContext {
    IDirect3D9* direct3d;
    IDirect3DDevice9* device;
};

extern GraphicsContext graphicsContext;
