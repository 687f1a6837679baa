// A statement that runs into the next line without its ';'. glslang's HLSL
// parser takes some of them without a word (`float3 c = float3(uv, 0)`
// followed by `float a = 1;` parses, and only a later line fails, in words
// that do not say what is wrong), so they are found before it parses: two
// operands in a row, the second on a later line, inside a block. Each is an
// error at the second operand, as the era's compiler put it ("syntax error:
// unexpected token"), mended with the ';' put in after the first.
#pragma once

#include <string>

#include "gfx/hlsl/messages.h"
#include "gfx/hlsl/source_text.h"
#include "gfx/hlsl/text_error_recovery.h"

// Found in the preprocessor's output `text` (text_preprocess.h), whose
// places map back to the author's texts; each fault is an error at the
// author's place, its mend an edit of the author's text where that text
// holds the operand the ';' goes after. Effect blocks (techniques, passes,
// asm shaders) are passed over: tovu reads none of them. True when a mend
// was added.
bool findMissingSemicolons(const std::string& text, const std::string& file, const SourceTexts& authors,
                           CompileMessages* messages, SourceEdits* edits);
