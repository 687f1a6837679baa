// tovu-render's load: the program's three entry points compiled from the
// shader file with the command line's macros, made into the ResourceSet's
// shaders, then the program's own targets and textures
// (buildTargetsAndTextures): the first 16,384 draws of the noise generator
// and the volume filled by ts_main, as at tovu's first load.
#pragma once

#include <string>

#include "tools/command_line_macros.h"

// False when an entry point did not compile or its shader could not be
// made; the compiler's messages of every entry point, each line once, went
// to standard error.
bool loadRenderShaders(const std::string& file, const CommandLineMacros& macros);
