// Where a place of the preprocessor's output, or of what the text stage made
// of it, was written: the output keeps the lines of each file
// (text_preprocess.h) and names each included file's text with a #line
// before and after it, which this reads; a token stands at the column where
// it was read unless a macro's expansion before it on its line was longer
// than the macro's use, and every token of an expansion was read where the
// macro was used, which the preprocessor says (patch 0026); the text
// stage's edits move what follows them on their lines, which it says.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

// A place in the author's files.
struct TextPlace {
    std::string file;
    int line = 1, column = 1;  // from 1
};

// From (line, column) of a text on, up to the next shift of that line, the
// text stands `column - sourceColumn` columns further right than in the
// text it was made of; when `collapsed`, every column up to the next shift
// came from sourceColumn (a macro's expansion, where the macro was used; an
// edit's replacement, where the text it replaced began). Sorted by line and
// column; a line's columns before its first shift are where they were.
struct ColumnShift {
    int line, column;  // from 1
    int sourceColumn;
    bool collapsed;
};
using ColumnShifts = std::vector<ColumnShift>;
using PreprocessedColumns = ColumnShifts;  // of the preprocessor's output against the author's files
using EditedColumns = ColumnShifts;        // of the text stage's output against the preprocessed text

// The column of the text that (line, column) came from; *collapsed (when
// given) tells whether it fell in a collapsed shift.
int sourceColumn(const ColumnShifts& shifts, int line, int column, bool* collapsed = nullptr);

class TextPlaces {
public:
    TextPlaces() = default;
    // `file` names the text up to its first #line that names another.
    TextPlaces(const std::string& text, const std::string& file, const PreprocessedColumns& columns = {});

    // The author's place of (line, column) of the text, both from 1;
    // *expanded (when given) tells whether it fell in a macro's expansion,
    // placed where the macro was used.
    TextPlace place(int line, int column, bool* expanded = nullptr) const;
    // The first line of the text (from 1) that is `line` of `file`; 0 when
    // none is.
    int textLine(const std::string& file, int line) const;
    bool movesColumns() const { return !columns_.empty(); }

private:
    // From the line after a #line: the file and the number of that line.
    struct LineMark {
        size_t line;  // of the text, from 1
        std::string file;
        int authorLine;
    };
    std::vector<LineMark> marks_;
    PreprocessedColumns columns_;
};

// The author's places that a macro's expansion was placed at, (file,
// line, column), where a message about a token of the expansion stands.
using ExpansionPlaces = std::set<std::tuple<std::string, int, int>>;

// glslang's places in the text it parsed, the text stage's output of the
// preprocessed text: glslang reads the files and lines from the #line
// directives, and counts columns in that output. Each maps back through the
// text stage's edits and the preprocessor's placement to the author's
// column.
class ParsedPlaces {
public:
    ParsedPlaces() = default;
    ParsedPlaces(const TextPlaces& places, const EditedColumns& edited) : places_(places), edited_(edited) {}

    // The author's column of glslang's (file, line, column); a place in a
    // macro's expansion goes into *expansions (when given).
    int column(const std::string& file, int line, int column, ExpansionPlaces* expansions = nullptr) const;
    // The same in two steps, for many places on few lines: the line of the
    // text that glslang's (file, line) is (0: none), and the author's column
    // of a column on it.
    int textLine(const std::string& file, int line) const { return places_.textLine(file, line); }
    int columnOnTextLine(int textLine, int column, bool* expanded) const;
    // Whether any column moves at all: else each is the author's.
    bool movesColumns() const { return !edited_.empty() || places_.movesColumns(); }

private:
    TextPlaces places_;
    EditedColumns edited_;
};

struct CompileMessages;
using SourceTexts = std::map<std::string, std::string>;  // as source_text.h has it

// A message of glslang's parse of `parsedText` about a token that the
// author's line does not hold (a macro's expansion made it, or the text
// stage) stands where the parse read it, mapped back to the author's
// column: a macro's use, the start of what the text stage replaced.
void placeTokensNotWritten(const std::string& parsedText, const ParsedPlaces& places, const SourceTexts& authors,
                           CompileMessages* messages, ExpansionPlaces* expansions);

// A message at one of `expansions` whose token the author's line does not
// hold there names the macro used there: "(in the expansion of 'NAME')".
void nameMacroExpansions(const SourceTexts& authors, const ExpansionPlaces& expansions, CompileMessages* messages);
