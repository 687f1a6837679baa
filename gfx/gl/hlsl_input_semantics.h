// The inputs of a pixel shader entry whose semantic Direct3D 9 has no
// register for (TEXCORD0 for TEXCOORD0), refused as the era's compiler
// refused them, at the semantic where it is written.
#pragma once

#include "gfx/gl/compile_messages.h"
#include "gfx/gl/hlsl_prepass.h"

namespace glslang {
class TIntermediate;
}

void refuseUnknownInputSemantics(glslang::TIntermediate& intermediate, const PrepassContext& prepassed,
                                 const std::string& fallbackFile, const char* profileName, CompileMessages* messages);
