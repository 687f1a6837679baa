#include "gfx/gl/texel_conversion.h"

#include <cmath>
#include <cstring>

namespace {

uint32_t unorm(float value, float maximum) {
    if (!(value > 0.0f)) return 0;  // NaN as 0, as the GPU stores it
    if (value >= 1.0f) return uint32_t(maximum);
    return uint32_t(std::lround(value * maximum));
}

}  // namespace

unsigned fillTexelBytes(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A32B32G32R32F: return 16;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: return 4;
    case D3DFMT_L16: return 2;
    default: return 0;
    }
}

void fillUploadFormat(D3DFORMAT format, GLenum* pixelFormat, GLenum* pixelType) {
    switch (format) {
    case D3DFMT_A32B32G32R32F: *pixelFormat = GL_RGBA, *pixelType = GL_FLOAT; break;
    case D3DFMT_L16: *pixelFormat = GL_RED, *pixelType = GL_UNSIGNED_SHORT; break;
    default: *pixelFormat = GL_BGRA, *pixelType = GL_UNSIGNED_INT_8_8_8_8_REV; break;
    }
}

void storeTexel(D3DFORMAT format, const D3DXVECTOR4& value, uint8_t* out) {
    switch (format) {
    case D3DFMT_A32B32G32R32F: {
        const float rgba[4] = {value.x, value.y, value.z, value.w};
        std::memcpy(out, rgba, sizeof rgba);
        break;
    }
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: {
        // One 32-bit word A8R8G8B8, as GL's BGRA with 8_8_8_8_REV reads it.
        uint32_t word = unorm(value.w, 255.0f) << 24 | unorm(value.x, 255.0f) << 16 |
                        unorm(value.y, 255.0f) << 8 | unorm(value.z, 255.0f);
        std::memcpy(out, &word, 4);
        break;
    }
    case D3DFMT_L16: {
        uint16_t luminance = uint16_t(unorm(value.x, 65535.0f));
        std::memcpy(out, &luminance, 2);
        break;
    }
    default:
        break;
    }
}
