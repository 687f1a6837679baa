// The author's own text of the files one compile read, by the names its
// messages give them, and the tokens of a line as the author sees them: what
// places a message at the token it is about, with the column an editor
// counts (bytes from 1, a tab as one).
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

using SourceTexts = std::map<std::string, std::string>;

struct LineToken {
    std::string text;
    int column;  // of its first byte, from 1
};

class SourceView {
public:
    SourceView(const SourceTexts& texts, const std::string& file);

    bool known() const { return text_ != nullptr; }
    const std::string& text() const;
    int lineCount() const { return int(lineStarts_.size()); }
    std::string line(int number) const;  // from 1; "" outside the file
    // The byte offset of (line, column) in text(); npos outside the file.
    size_t offset(int line, int column) const;
    // The line and column of a byte offset.
    void position(size_t offset, int* line, int* column) const;

private:
    const std::string* text_ = nullptr;
    std::vector<size_t> lineStarts_;
};

// Identifiers, numbers and punctuation of one line; a '//' comment ends it.
std::vector<LineToken> lineTokens(const std::string& line);

// The column where `token` starts on the line: its last occurrence that
// starts at or before `notAfter` (0: its first occurrence); 0 when the line
// has none.
int tokenColumn(const std::string& line, const std::string& token, int notAfter);

// Without the spaces, tabs and carriage returns at its ends.
std::string trimmed(const std::string& text);

// A type HLSL names by a word: float, half3, int4x4, fixed2, min16float,
// vector, matrix, void, string, sampler2D, texture.
bool isHlslTypeName(std::string_view word);

// The token that covers `column`, or the first after it; false when none.
bool tokenAt(const std::string& line, int column, LineToken* out);

// Whether the function named at (line, column) is only declared there: past
// its parameters and its semantic stands a ';', not its body.
bool declaredWithoutBody(const SourceView& view, int line, int column);

// if, for, while, do, switch, return, sizeof: words a '(' follows that do
// not name a function.
bool isStatementKeyword(const std::string& word);

// Where the sources name a function after its type ("float4 glow("): its
// body, or a declaration of it without one.
struct FunctionName {
    std::string name;
    std::string file;
    int line = 1, column = 1;
    bool body = false;
};
std::vector<FunctionName> functionNames(const SourceTexts& sources);
