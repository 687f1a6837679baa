// glslang's info log read into compile messages in the era's words and
// codes, each placed at the start of the token it is about in the author's
// own text: HLSL type names instead of glslang's, an unknown function told
// apart from a wrong argument count, a missing '}' named by the line of its
// block, a recursive call by its function.
#pragma once

#include <functional>
#include <string>

#include "gfx/hlsl/messages.h"
#include "gfx/hlsl/source_text.h"

// The author's column of a column of the text glslang read, at a line of a
// file (text_places.h): where the text stage's edits or a macro's expansion
// moved what follows on a line, glslang counts columns that the author's
// line does not have.
using AuthorColumn = std::function<int(const std::string& file, int line, int column)>;

// glslang writes "ERROR: file:line: 'token' : text" and, for a parse that
// stopped, "file(line): error at column C, HLSL parsing failed."; its
// summary lines are left out. A message without a position goes to
// fallbackFile, line 1. entryPoint: the function the compile is of.
void addGlslangLog(const std::string& log, const std::string& fallbackFile, const SourceTexts& sources,
                   const std::string& entryPoint, CompileMessages* messages,
                   const AuthorColumn& authorColumn = nullptr);
