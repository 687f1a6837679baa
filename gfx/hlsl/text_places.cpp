#include "gfx/hlsl/text_places.h"

#include "gfx/hlsl/messages.h"
#include "gfx/hlsl/source_text.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

size_t skipBlanks(const std::string& text, size_t at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    return at;
}

}  // namespace

int sourceColumn(const ColumnShifts& shifts, int line, int column, bool* collapsed) {
    if (collapsed) *collapsed = false;
    auto after = std::upper_bound(shifts.begin(), shifts.end(), std::make_pair(line, column),
                                  [](const std::pair<int, int>& place, const ColumnShift& shift) {
                                      return place < std::make_pair(shift.line, shift.column);
                                  });
    if (after == shifts.begin() || (after - 1)->line != line) return column;
    const ColumnShift& shift = *(after - 1);
    if (collapsed) *collapsed = shift.collapsed;
    return shift.collapsed ? shift.sourceColumn : std::max(1, column - (shift.column - shift.sourceColumn));
}

// #line N "file" (or #line N), alone on its line: the next line is line N
// of that file. The preprocessor writes each directive at the start of a
// line, and no other line of its output starts with '#'.
TextPlaces::TextPlaces(const std::string& text, const std::string& file, const PreprocessedColumns& columns)
    : columns_(columns) {
    marks_.push_back(LineMark{1, file, 1});
    size_t line = 1;
    for (size_t start = 0; start < text.size(); ++line) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        size_t at = skipBlanks(text, start);
        if (at < end && text[at] == '#') {
            at = skipBlanks(text, at + 1);
            if (text.compare(at, 4, "line") == 0) {
                at = skipBlanks(text, at + 4);
                if (at < end && std::isdigit(static_cast<unsigned char>(text[at]))) {
                    LineMark mark{line + 1, marks_.back().file, std::atoi(text.c_str() + at)};
                    size_t quote = text.find('"', at);
                    size_t close = quote < end ? text.find('"', quote + 1) : std::string::npos;
                    if (close < end) mark.file = text.substr(quote + 1, close - quote - 1);
                    marks_.push_back(mark);
                }
            }
        }
        start = end + 1;
    }
}

TextPlace TextPlaces::place(int line, int column, bool* expanded) const {
    auto mark = std::upper_bound(marks_.begin(), marks_.end(), size_t(line),
                                 [](size_t wanted, const LineMark& m) { return wanted < m.line; });
    if (mark != marks_.begin()) --mark;
    return TextPlace{mark->file, mark->authorLine + int(size_t(line) - mark->line),
                     sourceColumn(columns_, line, column, expanded)};
}

int TextPlaces::textLine(const std::string& file, int line) const {
    for (size_t i = 0; i < marks_.size(); ++i) {
        const LineMark& mark = marks_[i];
        if (mark.file != file || line < mark.authorLine) continue;
        size_t candidate = mark.line + size_t(line - mark.authorLine);
        if (i + 1 == marks_.size() || candidate < marks_[i + 1].line) return int(candidate);
    }
    return 0;
}

int ParsedPlaces::column(const std::string& file, int line, int column, ExpansionPlaces* expansions) const {
    if (!movesColumns()) return column;
    int onLine = places_.textLine(file, line);
    if (onLine == 0) return column;
    bool expanded = false;
    int at = columnOnTextLine(onLine, column, &expanded);
    if (expanded && expansions) expansions->emplace(file, line, at);
    return at;
}

int ParsedPlaces::columnOnTextLine(int textLine, int column, bool* expanded) const {
    return places_.place(textLine, sourceColumn(edited_, textLine, column), expanded).column;
}

namespace {

// The first 'quoted' word of a message, "" when it has none.
std::string quotedToken(const std::string& text) {
    size_t open = text.find('\'');
    size_t close = open == std::string::npos ? open : text.find('\'', open + 1);
    return close == std::string::npos ? "" : text.substr(open + 1, close - open - 1);
}

std::string lineOf(const std::string& text, int number) {
    size_t begin = 0;
    for (int line = 1; line < number && begin != std::string::npos; ++line) {
        begin = text.find('\n', begin);
        if (begin != std::string::npos) ++begin;
    }
    if (begin == std::string::npos) return "";
    size_t end = text.find('\n', begin);
    return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

}  // namespace

void placeTokensNotWritten(const std::string& parsedText, const ParsedPlaces& places, const SourceTexts& authors,
                           CompileMessages* messages, ExpansionPlaces* expansions) {
    for (CompileMessage& message : messages->items) {
        if (expansions->count(std::make_tuple(message.file, message.line, message.column))) continue;
        std::string token = quotedToken(message.text);
        std::string written = SourceView(authors, message.file).line(message.line);
        if (token.empty() || tokenColumn(written, token, 0) != 0) continue;
        int parsedLine = places.textLine(message.file, message.line);
        int at = parsedLine ? tokenColumn(lineOf(parsedText, parsedLine), token, 0) : 0;
        if (at > 0) message.column = places.column(message.file, message.line, at, expansions);
    }
}

void nameMacroExpansions(const SourceTexts& authors, const ExpansionPlaces& expansions, CompileMessages* messages) {
    if (expansions.empty()) return;
    for (CompileMessage& message : messages->items) {
        if (!expansions.count(std::make_tuple(message.file, message.line, message.column))) continue;
        LineToken macro{"", 0};
        std::string written = SourceView(authors, message.file).line(message.line);
        if (!tokenAt(written, message.column, &macro) || macro.column != message.column) continue;
        bool name =
            !macro.text.empty() && (std::isalpha(static_cast<unsigned char>(macro.text[0])) || macro.text[0] == '_');
        if (!name || quotedToken(message.text) == macro.text) continue;
        if (message.text.find("(in the expansion of '") != std::string::npos) continue;
        message.text += " (in the expansion of '" + macro.text + "')";
    }
}
