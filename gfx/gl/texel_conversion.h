// A shader's or fill callback's four floats as the bytes of one texel of a
// texture format, the way Direct3D stores them: unsigned normalised
// channels clamped to [0, 1] and rounded to nearest.
#pragma once

#include <cstdint>

#include "gfx/d3dx9.h"
#include "gfx/gl/gl_api.h"

// Bytes per texel, 0 for a format this layer cannot fill.
unsigned fillTexelBytes(D3DFORMAT format);

// The format and type that glTexSubImage2D takes those bytes as.
void fillUploadFormat(D3DFORMAT format, GLenum* pixelFormat, GLenum* pixelType);

// Writes fillTexelBytes(format) bytes.
void storeTexel(D3DFORMAT format, const D3DXVECTOR4& value, uint8_t* out);
