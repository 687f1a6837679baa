// The semantics of a pixel shader entry's inputs and result, refused where
// the era's compiler refused them.
#pragma once

#include "gfx/hlsl/messages.h"
#include "gfx/hlsl/source_text.h"
#include "gfx/hlsl/text_prepass.h"

namespace glslang {
class TIntermediate;
}

// An input whose semantic Direct3D 9 has no register for (TEXCORD0 for
// TEXCOORD0), at the semantic where it is written.
void refuseUnknownInputSemantics(glslang::TIntermediate& intermediate, const PrepassContext& prepassed,
                                 const std::string& fallbackFile, const char* profileName, CompileMessages* messages);

// An input or the result of the entry without a semantic, refused as the
// era's compiler refused it, at the parameter's name or the entry's name in
// its body. Tests on Windows show that only the body's semantics count: a
// declaration of the entry before its body that has them does not stand in
// for a body without them.
void refuseMissingSemantics(glslang::TIntermediate& intermediate, const SourceTexts& sources,
                            const std::string& entryPoint, const std::string& fallbackFile, CompileMessages* messages);
