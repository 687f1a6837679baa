#include "gfx/gl/format_table.h"

#include "gfx/gl/texel_conversion.h"

namespace {

// NOTE: D3D names its 8-bit formats from the most significant byte down, so
// A8R8G8B8 is B, G, R, A in memory: GL's BGRA with the reversed 8888 type.
// clang-format off
const GlFormat kFormats[] = {
    {D3DFMT_A32B32G32R32F, GL_RGBA32F, GL_RGBA, GL_FLOAT,
     {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, 16, kFormatTexture | kFormatRenderTarget, false, storeFloat4Texel},
    {D3DFMT_A8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
     {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, 4,
     kFormatTexture | kFormatRenderTarget | kFormatBackBuffer, false, storeA8R8G8B8Texel},
    {D3DFMT_X8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
     {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}, 4,
     kFormatTexture | kFormatRenderTarget | kFormatBackBuffer, false, storeA8R8G8B8Texel},
    {D3DFMT_L16, GL_R16, GL_RED, GL_UNSIGNED_SHORT, {GL_RED, GL_RED, GL_RED, GL_ONE}, 2,
     kFormatTexture, false, storeL16Texel},
    {D3DFMT_D16, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT,
     {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, 2, kFormatDepth, false, nullptr},
    {D3DFMT_D24S8, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8,
     {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}, 4, kFormatDepth, true, nullptr},
};
// clang-format on

}  // namespace

const GlFormat* glFormatOf(D3DFORMAT format) {
    for (const GlFormat& entry : kFormats)
        if (entry.format == format) return &entry;
    return nullptr;
}

const GlFormat* GlFormatRows::begin() const { return kFormats; }
const GlFormat* GlFormatRows::end() const { return kFormats + sizeof kFormats / sizeof kFormats[0]; }

GlFormatRows glFormatRows() { return {}; }
