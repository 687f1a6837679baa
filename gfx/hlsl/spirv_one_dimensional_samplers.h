// sampler1D on a device of 2D textures (spirv_one_dimensional_samplers.cpp).
#pragma once

#include "gfx/shader_code/spirv_module.h"

// Every sampler1D becomes a sampler2D read across the middle of its first
// row: a texture one texel high reads as Direct3D 9 reads it there.
void readOneDimensionalSamplersAsRows(SpirvModule* module);
