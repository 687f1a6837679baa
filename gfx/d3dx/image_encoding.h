// The image files D3DXSaveSurfaceToFileA writes, each from the pixels of a
// surface in memory (an area of its rows).
#pragma once

#include <cstdio>

#include "gfx/gl/device_access.h"

struct ImageArea {
    UINT left, top, width, height;
};

// 8-bit RGB from X8R8G8B8 (the unused byte left out), RGBA from A8R8G8B8.
// False when the stream refused the bytes (errno tells why).
bool writePng(FILE* stream, const GlSurfaceMemory& pixels, const ImageArea& area);

// Four little-endian 32-bit floats a pixel (red, green, blue, alpha) from
// A32B32G32R32F, under a PFM header whose type is "PF4": PFM's own types
// hold one channel ("Pf") or three ("PF"); "PF4" is the four-channel form
// that some readers of float maps take, and one that a reader of the
// three-channel form refuses rather than misreads. Otherwise as every PFM:
// rows bottom to top, a negative scale for little-endian values.
bool writePfm(FILE* stream, const GlSurfaceMemory& pixels, const ImageArea& area);
