// int, uint and bool constants of the global block, as shader models 2 and
// 3 keep them (internal to spirv_register_allocation.cpp). Their hardware has no
// integer arithmetic: an integer or bool constant that the code computes
// with is a float register, read as the float it holds. Only a loop's count
// has an int register (i#), and only a branch on a bool a bool register
// (b#), in files of their own; which use the entry makes of a constant is
// read from the source (tree_constant_uses.h). Tests on Windows of the era's
// compiler show an int that only counts a loop compiling with a
// register(i0) and no c register, and one that is computed with needing a c
// register; its constant tables show an int index and a bool vector read as
// arithmetic in float registers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/hlsl/declared_globals.h"
#include "gfx/hlsl/messages.h"
#include "gfx/shader_code/spirv_module.h"

enum class IntegerFile { none, floatRegisters, intRegisters, boolRegisters };

struct IntegerConstant {
    uint32_t member;
    const DeclaredGlobal* declaration;  // may be null
    IntegerFile file;
};

// The integer and bool members of the block and the file each is read
// from; intRegisters and boolRegisters are offered only where the profile
// has those files.
std::vector<IntegerConstant> classifyIntegerConstants(const SpirvModule& module, uint32_t blockVariable,
                                                      uint32_t blockType,
                                                      const std::vector<DeclaredGlobal>& declarations,
                                                      bool flowControlRegisters);

// Every integer and bool member becomes a float of the same shape, and each
// read from float registers is converted to the member's own type. Runs
// after readFromFlowControlRegisters, which leaves the block unread where
// the other files are read.
void readFromFloatRegisters(SpirvModule* module, uint32_t blockVariable, uint32_t blockType,
                            const std::vector<IntegerConstant>& constants);

// The members read from int or bool registers are read from blocks of
// their own ("$IntRegisters", "$BoolRegisters": an array of 16 registers),
// at the register their declaration names or the lowest free one in
// declaration order. False with the reason when they do not fit.
bool readFromFlowControlRegisters(SpirvModule* module, uint32_t blockVariable,
                                  const std::vector<IntegerConstant>& constants, int registersPerFile,
                                  CompileMessages* messages);
