// Shader model 3 has no memory a shader can index but its constant
// registers: an array read at an index computed at run time lives there,
// an element a register, as the era's compiler put a static array's
// initialiser there with def instructions. An array that does not fit is
// refused at its declaration, as that compiler refused it, instead of being
// handed to the GL driver, whose compile of an array of 20,000 such
// elements took half a minute and more.
#pragma once

#include <map>
#include <string>

#include "gfx/hlsl/messages.h"
#include "gfx/hlsl/text_prepass.h"

namespace glslang {
class TIntermediate;
}

// floatConstants: the profile's float constant registers (224 in ps_3_0).
// False, with an error at each such array's declaration, when one of them
// needs more registers than there are, or at the one that runs past the
// last register when they do not fit together; an array too long for the
// compiler to hold at all (of more than 65,000 elements, indexed or not) is
// refused the same way. globalPlaces: where the text stage found each
// global declared.
bool refuseArraysBeyondTheConstantRegisters(glslang::TIntermediate& intermediate, int floatConstants,
                                            const std::string& profileName,
                                            const std::map<std::string, PrepassDeclaration>& globalPlaces,
                                            const std::string& fallbackFile, CompileMessages* messages);
