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

std::vector<Token> tokenize(const std::string& text, std::vector<Directive>* directives) {
    std::vector<Token> tokens;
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
            if (directives) directives->push_back(Directive{begin, at});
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
            tokens.push_back(Token{kind, begin, at});
        }
    }
    return tokens;
}

Source::Source(const std::string& text, const std::string& file)
    : text_(text), tokens_(tokenize(text, &directives_)), places_(text, file) {}

TextPlace Source::place(size_t i) const {
    TextPosition at = position(i);
    return places_.place(at.line, at.column);
}

std::string Source::word(size_t i) const {
    return i < tokens_.size() ? text_.substr(tokens_[i].begin, tokens_[i].end - tokens_[i].begin) : "";
}

// NOTE: the passes ask this of every token, over the whole preprocessed
// text (millions of tokens where macros double): most differ at the first
// byte, so nothing is measured or copied first.
bool Source::is(size_t i, const char* word) const {
    if (i >= tokens_.size()) return false;
    const char* at = text_.data() + tokens_[i].begin;
    size_t length = tokens_[i].end - tokens_[i].begin;
    for (size_t k = 0; k < length; ++k)
        if (word[k] != at[k]) return false;  // a shorter word ends in its NUL
    return word[length] == '\0';
}

TextPosition Source::position(size_t i) const {
    if (lineStarts_.empty()) {
        lineStarts_.push_back(0);
        for (size_t c = 0; c < text_.size(); ++c)
            if (text_[c] == '\n') lineStarts_.push_back(c + 1);
    }
    size_t offset = i < tokens_.size() ? tokens_[i].begin : text_.size();
    size_t line = size_t(std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset) - lineStarts_.begin());
    return TextPosition{int(line), int(offset - lineStarts_[line - 1]) + 1};
}

size_t Source::skipBracket(size_t i, const char* open, const char* close) const {
    int depth = 0;
    for (; i < tokens_.size(); ++i) {
        if (is(i, open)) ++depth;
        else if (is(i, close) && --depth == 0) return i + 1;
    }
    return tokens_.size();
}

void Source::blank(size_t first, size_t last) {
    if (first >= last || first >= tokens_.size()) return;
    blankText(tokens_[first].begin, tokens_[std::min(last, tokens_.size()) - 1].end);
}

void Source::blankText(size_t begin, size_t end) {
    std::string spaces = text_.substr(begin, end - begin);
    for (char& c : spaces)
        if (c != '\n' && c != '\r') c = ' ';
    edits_.push_back(Edit{begin, end, spaces});
}

void Source::replace(size_t i, const std::string& replacement) {
    edits_.push_back(Edit{tokens_[i].begin, tokens_[i].end, replacement});
}

void Source::insertAfter(size_t i, const std::string& text) {
    edits_.push_back(Edit{tokens_[i].end, tokens_[i].end, text});
}

void Source::insertBefore(size_t i, const std::string& text) {
    edits_.push_back(Edit{tokens_[i].begin, tokens_[i].begin, text});
}

std::string Source::apply() {
    std::stable_sort(edits_.begin(), edits_.end(), [](const Edit& a, const Edit& b) { return a.begin < b.begin; });
    std::string out;
    size_t at = 0;
    for (const Edit& edit : edits_) {
        if (edit.begin < at) continue;  // inside a blanked range
        out.append(text_, at, edit.begin - at);
        out += edit.replacement;
        at = edit.end;
    }
    out.append(text_, at, std::string::npos);
    return out;
}
