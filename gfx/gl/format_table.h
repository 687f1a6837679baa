// Every D3DFORMAT this layer accepts, in one place: how GL stores it, how a
// shader reads it, how a fill writes it, and what it may be used for. 2D and
// volume textures, render targets, the depth buffer and the fills all look
// their format up here; a format that is not here is refused.
#pragma once

#include <cstdint>

#include "gfx/d3d9.h"
#include "gfx/gl/gl_api.h"

enum GlFormatUse : unsigned {
    kFormatTexture = 1u << 0,       // may be sampled
    kFormatRenderTarget = 1u << 1,  // may be a colour attachment
    kFormatDepth = 1u << 2,         // a depth(-stencil) buffer
    kFormatBackBuffer = 1u << 3,    // may be the presentation format
};

// Writes four floats as one texel of bytesPerTexel bytes (texel_conversion.h).
using TexelStore = void (*)(const float rgba[4], uint8_t* out);

struct GlFormat {
    D3DFORMAT format;
    GLenum internalFormat;
    GLenum pixelFormat;  // format and type of bytesPerTexel bytes for uploads and read-backs
    GLenum pixelType;
    GLint swizzle[4];  // what a shader reads as r, g, b, a
    UINT bytesPerTexel;
    unsigned uses;  // GlFormatUse bits
    bool hasStencil;
    TexelStore storeTexel;  // null where a fill cannot write the format
};

// Null when the format is not one of this layer's.
const GlFormat* glFormatOf(D3DFORMAT format);

// Every row, for the tests that walk the table.
struct GlFormatRows {
    const GlFormat* begin() const;
    const GlFormat* end() const;
};
GlFormatRows glFormatRows();
