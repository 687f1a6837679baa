// Places the globals of one compiled entry point in Direct3D 9's register
// files as the era's compiler places them, by rewriting the offsets and
// bindings that glslang gave them in the SPIR-V. Float constants and
// samplers are files of their own:
//  - a global (or uniform parameter) the entry never reads takes no
//    register, unless its declaration names one: then it holds all the
//    registers of its size, used or not;
//  - float constants without register(cN) are placed by their used size
//    (up to the last register the entry reads, the whole array where an
//    index is not constant; of a matrix loaded whole, the registers of the
//    components the code goes on to read), largest first, ties in
//    declaration order, each in the lowest registers free of the others;
//  - every member of a struct, every element of an array and every column
//    of a matrix (row for row_major) starts a register of its own;
//  - samplers without register(sN) take the lowest sampler registers that
//    no declaration names, in declaration order, parameters after globals.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx/hlsl/declared_globals.h"
#include "gfx/hlsl/messages.h"

// False with the reason at the declaration at fault when the globals do not
// fit their files or two declarations name the same float register.
bool allocateRegisters(std::vector<uint32_t>* spirv, const DeclaredGlobals& globals, const RegisterLimits& limits,
                       CompileMessages* messages);
