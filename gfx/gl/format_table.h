// Every D3DFORMAT this layer accepts, in one place: how GL stores it, how a
// shader reads it, and what it may be used for. 2D and volume textures,
// render targets and the depth buffer all look their format up here.
#pragma once

#include "gfx/d3d9.h"
#include "gfx/gl/gl_api.h"

enum GlFormatUse : unsigned {
    kFormatTexture = 1u << 0,       // may be sampled
    kFormatRenderTarget = 1u << 1,  // may be a colour attachment
    kFormatDepth = 1u << 2,         // a depth(-stencil) buffer
    kFormatBackBuffer = 1u << 3,    // may be the presentation format
};

struct GlFormat {
    D3DFORMAT format;
    GLenum internalFormat;
    GLenum pixelFormat;  // format and type for uploads and read-backs
    GLenum pixelType;
    GLint swizzle[4];    // what a shader reads as r, g, b, a
    UINT bytesPerTexel;
    unsigned uses;       // GlFormatUse bits
    bool hasStencil;
};

// Null when the format is not one of this layer's.
const GlFormat* glFormatOf(D3DFORMAT format);
