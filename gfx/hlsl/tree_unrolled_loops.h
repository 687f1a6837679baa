// Loops marked [unroll], as the era's compiler unrolls them. It has no count
// register to take for them (their iterations are written out), so neither
// has the bound of 255 that shader model 3's loop instructions have
// (spirv_loop_bounds.h). Tests on Windows show:
//  - [unroll(n)] unrolls n iterations, however many the loop would run:
//    `[unroll(4)] for (i = 0; i < 8; ++i);` leaves i at 4, and
//    `[unroll(1337)]` runs 1337;
//  - [unroll] of a loop of 1024 iterations is refused, in the era's words
//    (its output in public logs): "error X3511: unable to unroll loop, loop
//    does not appear to terminate in a timely manner (1024 iterations) or
//    unrolled loop is too large, use the [unroll(n)] attribute to force an
//    exact higher number".
#pragma once

#include <string>

#include "gfx/hlsl/messages.h"
#include "gfx/hlsl/source_text.h"

namespace glslang {
class TIntermediate;
}

// The limit of the iterations [unroll] writes out, past which a loop whose
// count the tree shows is refused.
constexpr int kMaxUnrolledIterations = 1024;

// Holds each [unroll(n)] loop to n iterations (a counter beside its test)
// and refuses an [unroll] loop that the tree shows to run more than
// kMaxUnrolledIterations times.
void unrollLoopsAsTheErasCompilerDid(glslang::TIntermediate& intermediate, const SourceTexts& sources,
                                     CompileMessages* messages);
