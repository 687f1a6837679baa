// Statements nest only so deep: Mesa's GLSL compiler recurses for every
// level of if, loop and switch on the stack of the program that creates
// the shader, and 2,000 nested ifs took tovu-compile down in the driver
// (1,000 compiled, in 2.8 s). Past the limit the compile stops, at the
// statement that goes too deep, before any of it reaches the driver.
#pragma once

#include <string>

#include "gfx/hlsl/messages.h"

namespace glslang {
class TIntermediate;
}

// if, for, while, do and switch inside one another; a level each.
constexpr int kMostNestedStatements = 256;

// False, with an error at the first statement past the limit, when there
// is one.
bool refuseStatementsNestedTooDeep(glslang::TIntermediate& intermediate, const std::string& fallbackFile,
                                   CompileMessages* messages);
