// The era's compiler refuses a loop that can never be left: one whose
// condition is missing or constantly true and whose body holds no break of
// its own and no return. (Without this, glslang's optimizer removes such a
// loop together with all that follows it, and the shader draws black.)
#pragma once

#include <string>

#include "gfx/hlsl/messages.h"

namespace glslang {
class TIntermediate;
}

// Adds an error for each such loop, at its line; false when there was one.
bool refuseEndlessLoops(glslang::TIntermediate& intermediate, const std::string& fallbackFile,
                        CompileMessages* messages);
