// The globals of one entry point as the compile knows them before it places
// them in Direct3D 9's register files, and the size of those files: what the
// tree stage finds (declarations, the registers they name, how the entry
// reads each constant) and the SPIR-V passes place.
#pragma once

#include <string>
#include <vector>

#include "gfx/shader_code/shader_container.h"

// How the entry reads a constant (tree_constant_uses.h).
enum class ConstantUse { none, loopCount, branch, computed };

struct DeclaredGlobal {
    std::string name;
    int explicitRegister = -1;  // the register the declaration names in its file; -1 for none
    // register(iN) and register(bN) of an int or bool constant.
    int explicitIntRegister = -1, explicitBoolRegister = -1;
    bool isBool = false;  // glslang keeps a bool constant as a uint
    ConstantUse use = ConstantUse::none;
    std::string file;  // where messages about it point
    int line = 1, column = 1;
};

struct DeclaredGlobals {
    std::vector<DeclaredGlobal> constants;  // members of the global constant block, in declaration order
    std::vector<DeclaredGlobal> samplers;   // in declaration order
};

struct RegisterLimits {
    int floatConstants;  // c0 .. c(N-1)
    int samplers;        // s0 .. s(N-1)
    int flowControl;     // i0 .. i(N-1) and b0 .. b(N-1); 0 where the profile has none
};

// The constant registers of the pixel shader models: 32 in 2.0, 224 in 3.0.
// ps_3_0 has 16 int and 16 bool registers; ps_2_0 and texture shaders have
// no flow control that could read them.
inline RegisterLimits registerLimits(ShaderProfile profile) {
    return RegisterLimits{profile == ShaderProfile::ps_2_0 ? 32 : 224, 16, profile == ShaderProfile::ps_3_0 ? 16 : 0};
}
