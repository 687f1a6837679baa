// Bool matrices (bool2x2) in a form the translation takes
// (spirv_bool_matrices.cpp).
#pragma once

#include "gfx/shader_code/spirv_module.h"

// Every matrix of bool columns, which HLSL has and SPIR-V and GLSL do not,
// becomes an array of those columns: the same columns, read and written by
// the same indices.
void storeBoolMatricesAsArrays(SpirvModule* module);
