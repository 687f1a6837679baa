// A statement that runs into the next line without its ';'. glslang's HLSL
// parser takes some of them without a word (`float3 c = float3(uv, 0)`
// followed by `float a = 1;` parses, and only a later line fails, in words
// that do not say what is wrong), so they are found before it parses: two
// operands in a row, the second on a later line, inside a block. Each is an
// error at the second operand, as the era's compiler put it ("syntax error:
// unexpected token"), mended with the ';' put in after the first.
#pragma once

#include <string_view>
#include <vector>

#include "gfx/hlsl/compile_file_names.h"
#include "gfx/hlsl/messages.h"
#include "gfx/hlsl/source_text.h"
#include "gfx/hlsl/text_edits.h"
#include "gfx/hlsl/text_error_recovery.h"

// Where the check tells what it finds: each fault is an error at the
// author's place, its mend an edit of the author's text where that text
// holds the operand the ';' goes after.
struct SemicolonReports {
    const SourceTexts& authors;
    CompileMessages* messages;
    SourceEdits* edits;
    // The author's name of a file that a message's text names, when the
    // compile goes by names of its own.
    const CompileFileNames* names = nullptr;
    bool mended = false;  // a mend was added
};

// Fed every token of the preprocessor's output (text_preprocess.h) in
// order, by the text stage's one walk over them. Effect blocks (techniques,
// passes, asm shaders) are passed over: tovu reads none of them.
class MissingSemicolonCheck {
public:
    MissingSemicolonCheck(const Source& source, SemicolonReports* reports) : source_(source), reports_(reports) {}

    void token(size_t i);

private:
    struct Bracket {
        char open;
        bool control = false;      // the '(' of if, for, while, switch
        bool cast = false;         // "(float)" and the like
        bool attribute = false;    // [unroll] at the start of a statement
        bool initializer = false;  // the '{' of "= { 1, 2 }"
    };

    void bracket(size_t i, char c);
    void report(size_t at);

    const Source& source_;
    SemicolonReports* reports_;
    std::vector<Bracket> open_;
    size_t skipUntil_ = 0;         // the token after an effect block passed over
    size_t before_ = 0;            // the token before this one, valid once one was taken
    std::string_view beforeText_;  // its text ("++" for both of its tokens, "}" for an effect block)
    bool any_ = false;
    // What the last token ended: an operand, after which an operand cannot follow.
    bool operandEnded_ = false;
};
