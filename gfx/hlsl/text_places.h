// Where a line of the preprocessor's output was written: the output keeps
// the lines and columns of each file (text_preprocess.h) and names each
// included file's text with a #line before and after it, which this reads.
#pragma once

#include <cstddef>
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

private:
    // From the line after a #line: the file and the number of that line.
    struct LineMark {
        size_t line;  // of the text, from 1
        std::string file;
        int authorLine;
    };
    std::vector<LineMark> marks_;
};
