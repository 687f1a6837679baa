// A division that keeps a zero dividend (x == 0 ? x : x / d, which the
// float rules make of every division so that 0 / 0 is 0) needs no pick
// where d is known positive: x / d is then x itself for either zero, and
// the pick cost the driver a compare and a select per component (about
// 20 ms of the example's volume fill on llvmpipe with Mesa's shader cache
// off, the compile of the fill included). Known positive are normal
// positive constants and what sums, products and loop variables make of
// them, all no lower than the smallest normal float, so that no rounding,
// no flush of subnormals and no regrouping of a product by the driver takes
// them to zero; exp2 and quotients are not (exp2(-200) is 0), nor is a dot
// product of a value with itself (NaN where the value holds one). A
// product by a reciprocal, which is what glslang's optimizer makes of a
// division by a constant, loses its pick only where the factor is a finite
// constant (0 * inf is NaN). The pass runs after glslang's optimizer, which
// has made loop variables into phis and folded the picks of constant
// dividends.
#pragma once

#include "gfx/shader_code/spirv_module.h"

void dropZeroPicksOfPositiveDivisors(SpirvModule* module);
