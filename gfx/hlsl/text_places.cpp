#include "gfx/hlsl/text_places.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

size_t skipBlanks(const std::string& text, size_t at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    return at;
}

}  // namespace

// #line N "file" (or #line N), alone on its line: the next line is line N
// of that file. The preprocessor writes each directive at the start of a
// line, and no other line of its output starts with '#'.
TextPlaces::TextPlaces(const std::string& text, const std::string& file) {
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

TextPlace TextPlaces::place(int line, int column) const {
    auto mark = std::upper_bound(marks_.begin(), marks_.end(), size_t(line),
                                 [](size_t wanted, const LineMark& m) { return wanted < m.line; });
    if (mark != marks_.begin()) --mark;
    return TextPlace{mark->file, mark->authorLine + int(size_t(line) - mark->line), column};
}
