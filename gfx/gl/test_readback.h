// Test-only: what a render target or texture holds, read back from GL as
// floats, four per texel (r, g, b, a as a shader reads them), rows in
// Direct3D's order (row 0 is the top row). Waits for the GPU; never on a
// frame path.
#pragma once

#include <vector>

#include "gfx/d3d9.h"

// A render target surface: the back buffer or a level of a render-target
// texture. False when the surface is not one of this layer's targets.
bool readSurfacePixels(IDirect3DSurface9* surface, std::vector<float>* rgba);

// One level of a 2D or volume texture; a volume's slices follow each other.
bool readTextureLevel(IDirect3DBaseTexture9* texture, UINT level, std::vector<float>* rgba);

// Whether the device's back buffer is in the window's frame buffer right
// now, its draws going straight there, rather than in its renderbuffer.
bool backBufferIsInWindow(IDirect3DDevice9* device);
