// What the era's compiler refused or warned about and glslang lets through
// silently, found on glslang's tree of one parsed entry point:
//  - a texture sampled by the intrinsic of another dimension (tex2D on a
//    sampler3D), and any sampling in a texture shader, are errors;
//  - an implicit truncation of a vector, an implicit conversion from float
//    to int, and a local variable read where it may not have been set yet
//    are warnings;
//  - a function that can end without returning its value is an error.
#pragma once

#include "gfx/hlsl/messages.h"
#include "gfx/hlsl/source_text.h"
#include "gfx/shader_code/shader_container.h"

class TIntermNode;

#include <string>

// Sampling in a texture shader and uninitialized reads count only in the
// functions that entryPoint reaches, as the era's compiler compiled only
// those.
void checkHlslTree(TIntermNode* root, const std::string& entryPoint, ShaderProfile profile, const SourceTexts& sources,
                   CompileMessages* messages);
