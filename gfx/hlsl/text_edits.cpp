#include "gfx/hlsl/text_edits.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

bool isIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

size_t skipLine(const std::string& text, size_t at) {
    while (at < text.size() && text[at] != '\n') {
        if (text[at] == '\\' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
        ++at;
    }
    return at;
}

}  // namespace

// NOTE: the text stage reads the preprocessed text once, and every later
// step asks for tokens, their lines and their columns: the line starts are
// found first (memchr), and each token takes its line as it is read.
Tokens tokenize(const std::string& text) {
    Tokens read;
    read.lineStarts.push_back(0);
    for (const char* at = text.data();
         (at = static_cast<const char*>(std::memchr(at, '\n', size_t(text.data() + text.size() - at)))) != nullptr;)
        read.lineStarts.push_back(size_t(++at - text.data()));
    std::vector<Token>& tokens = read.tokens;
    tokens.reserve(text.size() / 4);
    size_t line = 1;  // the line of `at`, which only moves on
    bool lineStart = true;
    size_t at = 0;
    while (at < text.size()) {
        char c = text[at];
        if (c == '\n') {
            lineStart = true;
            ++at;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++at;
        } else if (c == '/' && at + 1 < text.size() && text[at + 1] == '/') {
            at = skipLine(text, at);
        } else if (c == '/' && at + 1 < text.size() && text[at + 1] == '*') {
            size_t close = text.find("*/", at + 2);
            at = close == std::string::npos ? text.size() : close + 2;
        } else if (c == '#' && lineStart) {
            size_t begin = at;
            at = skipLine(text, at);
            read.directives.push_back(Directive{begin, at});
        } else {
            lineStart = false;
            size_t begin = at;
            TokenKind kind = TokenKind::punctuation;
            if (isIdentifierStart(c)) {
                kind = TokenKind::identifier;
                while (at < text.size() && isIdentifierChar(text[at])) ++at;
            } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                       (c == '.' && at + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[at + 1])))) {
                kind = TokenKind::number;
                while (at < text.size() && (isIdentifierChar(text[at]) || text[at] == '.')) ++at;
            } else if (c == '"') {
                kind = TokenKind::string;
                ++at;
                while (at < text.size() && text[at] != '"' && text[at] != '\n') at += text[at] == '\\' ? 2 : 1;
                at = std::min(at + 1, text.size());
            } else {
                ++at;
            }
            while (line < read.lineStarts.size() && read.lineStarts[line] <= begin) ++line;
            tokens.push_back(Token{kind, begin, at, int(line)});
        }
    }
    return read;
}

Source::Source(const std::string& text, const std::string& file, const PreprocessedColumns& columns)
    : text_(text), read_(tokenize(text)), places_(text, file, columns) {}

TextPlace Source::place(size_t i) const {
    TextPosition at = position(i);
    return places_.place(at.line, at.column);
}

std::string Source::word(size_t i) const {
    return i < size() ? text_.substr(read_.tokens[i].begin, read_.tokens[i].end - read_.tokens[i].begin) : "";
}

std::string_view Source::view(size_t i) const {
    if (i >= size()) return {};
    return std::string_view(text_).substr(read_.tokens[i].begin, read_.tokens[i].end - read_.tokens[i].begin);
}

// NOTE: the passes ask this of every token, over the whole preprocessed
// text (millions of tokens where macros double): most differ at the first
// byte, so nothing is measured or copied first.
bool Source::is(size_t i, const char* word) const {
    if (i >= size()) return false;
    const char* at = text_.data() + read_.tokens[i].begin;
    size_t length = read_.tokens[i].end - read_.tokens[i].begin;
    for (size_t k = 0; k < length; ++k)
        if (word[k] != at[k]) return false;  // a shorter word ends in its NUL
    return word[length] == '\0';
}

TextPosition Source::position(size_t i) const {
    if (i < size()) {
        const Token& token = read_.tokens[i];
        return TextPosition{token.line, int(token.begin - read_.lineStarts[size_t(token.line - 1)]) + 1};
    }
    size_t line = read_.lineStarts.size();
    return TextPosition{int(line), int(text_.size() - read_.lineStarts[line - 1]) + 1};
}

size_t Source::skipBracket(size_t i, const char* open, const char* close) const {
    int depth = 0;
    for (; i < size(); ++i) {
        if (is(i, open)) ++depth;
        else if (is(i, close) && --depth == 0) return i + 1;
    }
    return size();
}

void Source::blank(size_t first, size_t last) {
    if (first >= last || first >= size()) return;
    blankText(read_.tokens[first].begin, read_.tokens[std::min(last, size()) - 1].end);
}

void Source::blankText(size_t begin, size_t end) {
    std::string spaces = text_.substr(begin, end - begin);
    for (char& c : spaces)
        if (c != '\n' && c != '\r') c = ' ';
    edits_.push_back(Edit{begin, end, spaces});
}

void Source::replace(size_t i, const std::string& replacement) {
    edits_.push_back(Edit{read_.tokens[i].begin, read_.tokens[i].end, replacement});
}

void Source::insertAfter(size_t i, const std::string& text) {
    edits_.push_back(Edit{read_.tokens[i].end, read_.tokens[i].end, text});
}

void Source::insertBefore(size_t i, const std::string& text) {
    edits_.push_back(Edit{read_.tokens[i].begin, read_.tokens[i].begin, text});
}

// An insertion before a token goes before an edit of the token itself.
std::string Source::apply(EditedColumns* shifts) {
    std::stable_sort(edits_.begin(), edits_.end(), [](const Edit& a, const Edit& b) {
        return a.begin < b.begin || (a.begin == b.begin && a.end < b.end);
    });
    std::string out;
    out.reserve(text_.size());
    size_t at = 0;
    size_t shiftLine = 0;  // the line of the last shift, and how far its line has moved
    int moved = 0;
    for (const Edit& edit : edits_) {
        if (edit.begin < at) continue;  // inside a blanked range
        out.append(text_, at, edit.begin - at);
        out += edit.replacement;
        at = edit.end;
        if (!shifts || edit.replacement.size() == edit.end - edit.begin) continue;
        size_t line = size_t(std::upper_bound(read_.lineStarts.begin(), read_.lineStarts.end(), edit.begin) -
                             read_.lineStarts.begin());
        if (line != shiftLine) shiftLine = line, moved = 0;
        int column = int(edit.begin - read_.lineStarts[line - 1]) + 1, replaced = int(edit.end - edit.begin);
        int length = int(edit.replacement.size());
        if (length > 0) shifts->push_back(ColumnShift{int(line), column + moved, column, true});
        moved += length - replaced;
        shifts->push_back(ColumnShift{int(line), column + replaced + moved, column + replaced, false});
    }
    out.append(text_, at, std::string::npos);
    return out;
}
