#include "gfx/hlsl/source_text.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Operators of two characters, so that "a <= b" names '<=' and not '<'.
bool isTwoCharOperator(char a, char b) {
    static const char* pairs[] = {
        "<=", ">=", "==", "!=", "&&", "||", "++", "--", "+=", "-=", "*=", "/=", "%=", "<<", ">>", "::", "->"};
    for (const char* pair : pairs)
        if (pair[0] == a && pair[1] == b) return true;
    return false;
}

size_t skipSpaces(const std::string& text, size_t at) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    return at;
}

}  // namespace

SourceView::SourceView(const SourceTexts& texts, const std::string& file) {
    auto found = texts.find(file);
    if (found == texts.end()) return;
    text_ = &found->second;
    lineStarts_.push_back(0);
    for (size_t at = 0; at < text_->size(); ++at)
        if ((*text_)[at] == '\n') lineStarts_.push_back(at + 1);
}

const std::string& SourceView::text() const {
    static const std::string none;
    return text_ ? *text_ : none;
}

std::string SourceView::line(int number) const {
    if (!text_ || number < 1 || number > lineCount()) return "";
    size_t begin = lineStarts_[number - 1];
    size_t end = text_->find('\n', begin);
    if (end == std::string::npos) end = text_->size();
    if (end > begin && (*text_)[end - 1] == '\r') --end;
    return text_->substr(begin, end - begin);
}

size_t SourceView::offset(int line, int column) const {
    if (!text_ || line < 1 || line > lineCount() || column < 1) return std::string::npos;
    size_t at = lineStarts_[line - 1] + size_t(column - 1);
    return at <= text_->size() ? at : std::string::npos;
}

void SourceView::position(size_t offset, int* line, int* column) const {
    int number = 1;
    while (number < lineCount() && lineStarts_[number] <= offset) ++number;
    *line = number;
    *column = int(offset - (lineStarts_.empty() ? 0 : lineStarts_[number - 1])) + 1;
}

std::vector<LineToken> lineTokens(const std::string& line) {
    std::vector<LineToken> tokens;
    size_t at = 0;
    while (at < line.size()) {
        char c = line[at];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++at;
            continue;
        }
        if (c == '/' && at + 1 < line.size() && line[at + 1] == '/') break;
        size_t begin = at;
        if (isWordChar(c)) {
            while (at < line.size() &&
                   (isWordChar(line[at]) || (line[at] == '.' && std::isdigit(static_cast<unsigned char>(line[begin])))))
                ++at;
        } else if (at + 1 < line.size() && isTwoCharOperator(c, line[at + 1])) {
            at += 2;
        } else {
            ++at;
        }
        tokens.push_back(LineToken{line.substr(begin, at - begin), int(begin) + 1});
    }
    return tokens;
}

int tokenColumn(const std::string& line, const std::string& token, int notAfter) {
    int column = 0;
    for (const LineToken& candidate : lineTokens(line)) {
        if (candidate.text != token) continue;
        if (notAfter <= 0) return candidate.column;
        if (candidate.column > notAfter) break;
        column = candidate.column;
    }
    if (column == 0 && notAfter > 0) return tokenColumn(line, token, 0);
    return column;
}

bool tokenAt(const std::string& line, int column, LineToken* out) {
    for (const LineToken& token : lineTokens(line)) {
        if (token.column + int(token.text.size()) > column) {
            *out = token;
            return true;
        }
    }
    return false;
}

std::string trimmed(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos) return "";
    size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

bool isHlslTypeName(std::string_view word) {
    if (word.empty() || std::strchr("vmstfhdiub", word[0]) == nullptr) return false;
    static const char* words[] = {"vector", "matrix", "void", "string"};
    for (const char* name : words)
        if (word == name) return true;
    if (word.substr(0, 7) == "sampler" || word.substr(0, 7) == "texture") return true;
    static const char* scalars[] = {"float", "half",  "double",     "int",        "uint",     "bool",
                                    "dword", "fixed", "min16float", "min10float", "min16int", "min16uint"};
    auto dimension = [](char c) { return c >= '1' && c <= '4'; };
    for (const char* scalar : scalars) {
        size_t length = std::strlen(scalar);
        if (word.substr(0, length) != scalar) continue;
        std::string_view shape = word.substr(length);
        if (shape.empty() || (shape.size() == 1 && dimension(shape[0])) ||
            (shape.size() == 3 && dimension(shape[0]) && shape[1] == 'x' && dimension(shape[2])))
            return true;
    }
    return false;
}

bool declaredWithoutBody(const SourceView& view, int line, int column) {
    const std::string& text = view.text();
    size_t at = view.offset(line, column);
    at = at == std::string::npos ? at : text.find('(', at);
    if (at == std::string::npos) return false;
    // NOTE: a parameter list ends at its statement; looking no further keeps
    // text that never closes a '(' from being read to its end each time.
    for (int depth = 0; at < text.size(); ++at) {
        if (text[at] == '(') ++depth;
        else if (text[at] == ')' && --depth == 0) break;
        else if (text[at] == ';' || text[at] == '{' || text[at] == '}') return false;
    }
    at = skipSpaces(text, at + 1);
    if (at < text.size() && text[at] == ':') {
        at = skipSpaces(text, at + 1);
        while (at < text.size() && isWordChar(text[at])) ++at;
        at = skipSpaces(text, at);
    }
    return at < text.size() && text[at] == ';';
}

bool isStatementKeyword(const std::string& word) {
    static const char* words[] = {"if", "for", "while", "do", "switch", "return", "sizeof"};
    for (const char* keyword : words)
        if (word == keyword) return true;
    return false;
}

std::vector<FunctionName> functionNames(const SourceTexts& sources) {
    const auto isIdentifier = [](const std::string& word) {
        return !word.empty() && !std::isdigit(static_cast<unsigned char>(word[0])) &&
               std::all_of(word.begin(), word.end(), isWordChar);
    };
    std::vector<FunctionName> names;
    for (const auto& file : sources) {
        SourceView view(sources, file.first);
        for (int line = 1; line <= view.lineCount(); ++line) {
            std::vector<LineToken> tokens = lineTokens(view.line(line));
            for (size_t i = 1; i + 1 < tokens.size(); ++i) {
                const std::string& before = tokens[i - 1].text;
                if (isIdentifier(tokens[i].text) && tokens[i + 1].text == "(" && isIdentifier(before) &&
                    !isStatementKeyword(before))
                    names.push_back({tokens[i].text, file.first, line, tokens[i].column,
                                     !declaredWithoutBody(view, line, tokens[i].column)});
            }
        }
    }
    return names;
}
