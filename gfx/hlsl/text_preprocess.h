// The first stage of a compile: glslang's preprocessor on the author's text,
// with the includes the host serves and the host's macros, so that every
// later stage reads the program the preprocessor made. Its output keeps
// each token at the line and column where it was read (a macro's expansion
// where the macro was used, patch 0020) and names each included file's
// text with a #line before and after it, so that a place in it maps back
// to the author's file (text_edits.h) and glslang's parse of it reports the
// author's places.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gfx/hlsl/compile_pipeline.h"
#include "gfx/hlsl/text_places.h"

struct PreprocessInput {
    std::string fileName;
    std::string text;  // the main file's, byte-order mark left out
    std::vector<std::pair<std::string, std::string>> macros;
    IncludeSource includes;  // may be empty: every #include then fails
    // The text an included file is read as (its byte-order mark left out,
    // mends made), asked each time the file is included.
    std::function<std::string(const IncludeFile& file)> includedText;
};

struct Preprocessed {
    bool ok = false;
    // False when the preprocessor stopped at its limit of text before the
    // end of the file: then there is nothing worth parsing.
    bool complete = false;
    std::string text;
    // Where the text holds tokens away from where they were read: after a
    // macro's expansion longer than its use, and in every expansion.
    PreprocessedColumns columns;
    std::string log;  // glslang's info log, its messages in its own form
};

Preprocessed preprocessHlsl(const PreprocessInput& input);

// The text with what glslang's scanner cannot take in raw text made
// harmless: a NUL byte, which would end its reading of the string.
std::string readableByGlslang(std::string text);
