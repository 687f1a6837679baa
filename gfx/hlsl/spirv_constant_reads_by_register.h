// The float constants reach GLSL as one vec4 array, the registers, which
// SPIRV-Cross reads a register at a time:
// - it cannot read a component of a vector picked at run time (v[i] of a
//   float4 constant, m[i][j]), nor a row of a column_major matrix picked at
//   run time (m[i], whose components lie one in each register): it threw
//   "Stride for dynamic vector indexing must be divisible by the size of a
//   4-component vector" or "Matrix stride for dynamic indexing must be
//   ...", and the compile failed;
// - it multiplies two column_major matrices read from them as the product
//   of their transposes, and then reads the columns of that product as if
//   it were not transposed: the rows of mul(a, b) came out transposed.
// Here such a vector or matrix is first copied into a variable of the
// function; the copy is a plain value to SPIRV-Cross, which the indices
// read at run time pick from. (Arrays read whole are
// spirv_uniform_array_loads'.)
#pragma once

#include "gfx/shader_code/spirv_module.h"

void readConstantsByRegister(SpirvModule* module);
