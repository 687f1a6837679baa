// Where a line of the preprocessor's output was written: the output keeps
// the lines and columns of each file (text_preprocess.h) and names each
// included file's text with a #line before and after it, which this reads.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

// A place in the author's files.
struct TextPlace {
    std::string file;
    int line = 1, column = 1;  // from 1
};

class TextPlaces {
public:
    // `file` names the text up to its first #line that names another.
    TextPlaces(const std::string& text, const std::string& file);

    // The author's place of (line, column) of the text, both from 1.
    TextPlace place(int line, int column) const;
    // The first line of the text (from 1) that is `line` of `file`; 0 when
    // none is.
    int textLine(const std::string& file, int line) const;

private:
    // From the line after a #line: the file and the number of that line.
    struct LineMark {
        size_t line;  // of the text, from 1
        std::string file;
        int authorLine;
    };
    std::vector<LineMark> marks_;
};

struct CompileMessages;
using SourceTexts = std::map<std::string, std::string>;  // as source_text.h has it

// A message of glslang's parse of `parsedText` about a token that a macro
// made, which the author's line does not hold, is moved to where the macro
// was used and names it: "(in the expansion of 'NAME')". `file` names the
// parsed text up to its first #line that names another.
void placeMacroExpansions(const std::string& parsedText, const std::string& file, const SourceTexts& authors,
                          CompileMessages* messages);
