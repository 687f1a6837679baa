// glslang's info log read into compile messages in the era's words and
// codes, each placed at the start of the token it is about in the author's
// own text: HLSL type names instead of glslang's, an unknown function told
// apart from a wrong argument count, a missing '}' named by the line of its
// block, a recursive call by its function.
#pragma once

#include <string>

#include "gfx/hlsl/messages.h"
#include "gfx/hlsl/source_text.h"

// glslang writes "ERROR: file:line: 'token' : text" and, for a parse that
// stopped, "file(line): error at column C, HLSL parsing failed."; its
// summary lines are left out. A message without a position goes to
// fallbackFile, line 1. entryPoint: the function the compile is of.
void addGlslangLog(const std::string& log, const std::string& fallbackFile, const SourceTexts& sources,
                   const std::string& entryPoint, CompileMessages* messages);
