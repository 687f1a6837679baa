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

void storeFloat4Texel(const float rgba[4], uint8_t* out) { std::memcpy(out, rgba, 4 * sizeof(float)); }

void storeA8R8G8B8Texel(const float rgba[4], uint8_t* out) {
    uint32_t word = unorm(rgba[3], 255.0f) << 24 | unorm(rgba[0], 255.0f) << 16 | unorm(rgba[1], 255.0f) << 8 |
                    unorm(rgba[2], 255.0f);
    std::memcpy(out, &word, 4);
}

void storeL16Texel(const float rgba[4], uint8_t* out) {
    uint16_t luminance = uint16_t(unorm(rgba[0], 65535.0f));
    std::memcpy(out, &luminance, 2);
}
