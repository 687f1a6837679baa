// A row of a constant matrix picked by a variable (m[i] of a column_major
// float4x4). Such a row lies across the registers, a component in each,
// and SPIRV-Cross cannot index the flattened registers by it ("Matrix
// stride for dynamic indexing must be divisible by the size of a
// 4-component vector"): the compile failed. The pick becomes the whole
// matrix read and the row chosen by value.
#pragma once

#include "gfx/shader_code/spirv_module.h"

void pickMatrixRowsByValue(SpirvModule* module);
