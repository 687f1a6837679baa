// Internal to gfx/gl: what the D3DX side (texture fills, texture shader)
// needs of the device's objects. The device keeps shadow state of what GL has
// bound; code that binds GL objects itself must say so afterwards.
#pragma once

#include <cstdint>

#include "gfx/d3d9.h"
#include "gfx/gl/gl_api.h"

struct GlTextureInfo {
    GLuint name;    // the GL texture object
    GLenum target;  // GL_TEXTURE_2D or GL_TEXTURE_3D
    D3DFORMAT format;
    UINT width, height, depth;  // level 0; depth 1 for 2D textures
    UINT levels;
};

// The pixels of a surface in memory (an off-screen plain surface of the
// system-memory or scratch pool): rows of pitch bytes, Direct3D's top row
// first, in the layout of format.
struct GlSurfaceMemory {
    D3DFORMAT format;
    UINT width, height;
    UINT pitch;
    const uint8_t* bits;
};

// False when surface is not one of this layer's surfaces in memory. Touches
// no GL, so it may be called on any thread while the surface lives.
bool glSurfaceMemoryOf(IDirect3DSurface9* surface, GlSurfaceMemory* out);

// False when texture is not one of this layer's textures.
bool glTextureInfoOf(IDirect3DBaseTexture9* texture, GlTextureInfo* out);

// Makes the GL context of the device that owns texture current on this
// thread. False when it cannot be.
bool makeTextureDeviceCurrent(IDirect3DBaseTexture9* texture);

// After GL state was changed behind the device's back (framebuffer, program,
// vertex array, viewport, texture units, samplers), the next draw rebinds
// everything from the shadow state.
void forgetBoundGlState(IDirect3DBaseTexture9* texture);
