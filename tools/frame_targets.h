// The targets a sequence's final passes draw into instead of the back
// buffer: two render targets of its size and format, taken in turn, so that
// frame k is read back while frame k + 1 draws into the other one. Read
// right after its own Present, a frame waited for all of its draws and the
// rasteriser stood idle while its pixels were copied and the next frame
// was set up; read one frame later, its draws are long done and the copy
// runs beside the next frame's.
#pragma once

#include "gfx/d3d9.h"

struct FrameTargets {
    IDirect3DTexture9* textures[2] = {};
    IDirect3DSurface9* surfaces[2] = {};
};

// False when the device made no such target.
bool openFrameTargets(FrameTargets* targets, IDirect3DDevice9* device, IDirect3DSurface9* backBuffer);

// The target of frame number frame.
IDirect3DSurface9* frameTarget(const FrameTargets& targets, long frame);

void closeFrameTargets(FrameTargets* targets);
