// A shader's or fill callback's four floats as the bytes of one texel, the
// way Direct3D stores them: unsigned normalised channels clamped to [0, 1]
// and rounded to nearest. The format table names each format's store.
#pragma once

#include <cstdint>

// 16 bytes: the four floats as they are.
void storeFloat4Texel(const float rgba[4], uint8_t* out);
// 4 bytes: one 32-bit word A8R8G8B8, as GL's BGRA with 8_8_8_8_REV reads it.
void storeA8R8G8B8Texel(const float rgba[4], uint8_t* out);
// 2 bytes: the first component as 16-bit luminance.
void storeL16Texel(const float rgba[4], uint8_t* out);
