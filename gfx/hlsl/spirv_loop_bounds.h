// Shader model 3 bounds every loop: its rep and loop instructions take their
// count from an integer register whose legal range is 0 to 255 (the
// instruction reference says so), and the era's compiler gives a loop whose
// count it does not put there a count of 255 and a break on its condition:
// public conformance tests record its output for loops bounded at run time
// ("defi i0, 255, 0, 0, 0" / "rep i0" / "break_ge r0.w, c0.x"). A constant
// bound above 255 does not fit the register either and is held to the same
// count. So a loop's body runs at most 255 times each time the loop is
// entered, and no loop can hold a frame for minutes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr uint32_t kMaxLoopIterations = 255;
// A loop marked [unroll] (its iterations written out, no count register)
// is held only at this many, to keep a frame from running away.
constexpr uint32_t kMaxIterationsOfAnUnrolledLoop = 65536;

// Gives every loop of glslang's SPIR-V, before its optimizer has run, a
// counter that leaves it at its header once the body has run
// kMaxLoopIterations times. Before the optimizer, because the exit must be
// an edge of the loop when the optimizer decides what each value after the
// loop is: one added to the optimized code would leave a value that only a
// break assigned unassigned. False with the reason for a module of a form
// glslang does not write.
bool boundLoops(std::vector<uint32_t>* spirv, std::string* why);
