// glslang's type texts as HLSL writes the types: ' temp 3-component vector
// of float' is float3, ' in 4X4 matrix of float' float4x4, a structure the
// struct of the sources with its members, so that messages speak the
// author's language.
#pragma once

#include <string>

#include "gfx/hlsl/source_text.h"

// One of glslang's type texts as HLSL writes it; "" when it is none.
std::string hlslType(const std::string& glslangType, const SourceTexts& sources);

// Every quoted type of glslang's in a text (quoted with a leading space, as
// glslang writes them) in HLSL's words.
std::string withHlslTypeNames(const std::string& text, const SourceTexts& sources);
