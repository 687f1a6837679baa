// int and uint computed as the era's shader models compute them: as floats.
// Shader models 2 and 3 have no integer arithmetic (their instruction sets
// add, multiply and compare float registers only), so the era's compiler
// keeps every int and uint value in a float: 16777217 % 10 computed at run
// time is 6, -x of -2147483648 is 2147483648 and nothing wraps at 32 bits.
// What the source folds to a constant before that (an integer literal and
// the expressions of literals) keeps the 32-bit value the compiler folded.
//
// The pass runs over glslang's SPIR-V before its optimizer (which would
// fold integer arithmetic as 32-bit integers): every int and uint value of
// the code becomes a float of the same shape, integer operations float
// ones (a division truncates its quotient, % keeps the dividend's sign, a
// conversion from float truncates), and only what SPIR-V needs as an
// integer stays one: array lengths, the indices of access chains and
// dynamic component picks, a switch's selector, what is read from or
// written to the interface (registers, inputs, outputs), and the operands
// of bit operations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// False with the reason when the module holds an instruction on integers
// that the pass does not know; the module is then left as it was.
bool computeIntegersAsFloats(std::vector<uint32_t>* spirv, std::string* why);
