// The macros that the shader tools take on their command line (-D NAME or
// -D NAME=VALUE), as they take them and as they hand them to the compiler.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "gfx/d3dx9.h"

using CommandLineMacros = std::vector<std::pair<std::string, std::string>>;

// "NAME" or "NAME=VALUE" (VALUE 1 when left out) added to macros; false when
// NAME is not an identifier.
bool addMacroDefinition(const std::string& definition, CommandLineMacros* macros);

// The list as D3DXCompileShaderFromFileA takes it, ended by a null entry; it
// points into macros, which must outlive it.
std::vector<D3DXMACRO> compilerMacros(const CommandLineMacros& macros);
