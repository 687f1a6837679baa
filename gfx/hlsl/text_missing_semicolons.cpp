#include "gfx/hlsl/text_missing_semicolons.h"

#include <cctype>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "gfx/hlsl/source_text.h"

namespace {

struct Token {
    std::string_view text;
    size_t begin, end;
    int line, column;
    bool word() const { return std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_'; }
    bool number() const {
        return std::isdigit(static_cast<unsigned char>(text[0])) || (text[0] == '.' && text.size() > 1);
    }
};

// Comments, strings and preprocessor lines fall out; what is left are words,
// numbers and one-character punctuation (with ++ and --).
std::vector<Token> tokens(const std::string& text) {
    std::vector<Token> out;
    int line = 1;
    size_t lineStart = 0;
    bool lineHasToken = false;
    size_t at = 0;
    auto newline = [&](size_t position) {
        ++line;
        lineStart = position + 1;
        lineHasToken = false;
    };
    while (at < text.size()) {
        char c = text[at];
        if (c == '\n') {
            newline(at);
            ++at;
        } else if (std::isspace(static_cast<unsigned char>(c))) {
            ++at;
        } else if (text.compare(at, 2, "//") == 0 || (c == '#' && !lineHasToken)) {
            while (at < text.size() && text[at] != '\n') {
                if (c == '#' && text[at] == '\\' && at + 1 < text.size() && text[at + 1] == '\n') newline(++at);
                ++at;
            }
        } else if (text.compare(at, 2, "/*") == 0) {
            size_t close = text.find("*/", at + 2);
            size_t end = close == std::string::npos ? text.size() : close + 2;
            for (; at < end; ++at)
                if (text[at] == '\n') newline(at);
        } else {
            size_t begin = at;
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' ||
                (c == '.' && at + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[at + 1])))) {
                while (at < text.size() &&
                       (std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '_' || text[at] == '.'))
                    ++at;
                if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.') {  // a word ends at its '.'
                    at = begin;
                    while (at < text.size() && (std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '_'))
                        ++at;
                }
            } else if (c == '"') {
                for (++at; at < text.size() && text[at] != '"' && text[at] != '\n'; ++at)
                    if (text[at] == '\\') ++at;
                if (at < text.size() && text[at] == '"') ++at;
            } else if ((c == '+' || c == '-') && at + 1 < text.size() && text[at + 1] == c) {
                at += 2;
            } else {
                ++at;
            }
            out.push_back(
                Token{std::string_view(text).substr(begin, at - begin), begin, at, line, int(begin - lineStart) + 1});
            lineHasToken = true;
        }
    }
    return out;
}

bool isKeyword(std::string_view word) {
    // clang-format off
    static const std::unordered_set<std::string_view> words = {
        "else", "do", "return", "case", "default", "static", "const", "uniform", "extern", "inline", "in", "out",
        "inout", "typedef", "struct", "row_major", "column_major", "precise", "volatile", "shared", "groupshared",
        "nointerpolation", "linear", "centroid", "noperspective", "sample", "if", "for", "while", "switch",
        "discard", "break", "continue", "register", "packoffset", "sampler_state", "technique", "pass", "compile"};
    // clang-format on
    return words.count(word) > 0;
}

struct Bracket {
    char open;
    bool control = false;      // the '(' of if, for, while, switch
    bool cast = false;         // "(float)" and the like
    bool attribute = false;    // [unroll] at the start of a statement
    bool initializer = false;  // the '{' of "= { 1, 2 }"
};

}  // namespace

void findMissingSemicolons(const std::string& text, const std::string& file, CompileMessages* messages,
                           SourceEdits* edits) {
    std::vector<Token> all = tokens(text);
    std::vector<Bracket> open;
    // What the last token ended: an operand, after which an operand cannot follow.
    bool operandEnded = false;
    for (size_t i = 0; i < all.size(); ++i) {
        const Token& token = all[i];
        bool inBlock = !open.empty() && open.back().open == '{' && !open.back().initializer;
        bool startsOperand = (token.word() && !isKeyword(token.text)) || token.number();
        if (operandEnded && startsOperand && inBlock && i > 0 && token.line > all[i - 1].line) {
            const Token& before = all[i - 1];
            messages->error(file, token.line, token.column, MessageCode::syntaxError,
                            "syntax error: unexpected token '" + std::string(token.text) + "'; expected ';' after '" +
                                std::string(before.text) + "' (line " + std::to_string(before.line) + ")");
            (*edits)[file].push_back(SourceEdit{before.end, before.end, ";"});
        }
        std::string_view t = token.text;
        Bracket bracket;
        bracket.open = t[0];
        bool closed = false;
        Bracket closing{' '};
        if (t == "(") {
            bracket.control = i > 0 && (all[i - 1].text == "if" || all[i - 1].text == "for" ||
                                        all[i - 1].text == "while" || all[i - 1].text == "switch");
            bracket.cast = i + 2 < all.size() && isHlslTypeName(all[i + 1].text) && all[i + 2].text == ")";
            open.push_back(bracket);
        } else if (t == "[") {
            bracket.attribute = i == 0 || all[i - 1].text == ";" || all[i - 1].text == "{" || all[i - 1].text == "}";
            open.push_back(bracket);
        } else if (t == "{") {
            bracket.initializer = i > 0 && (all[i - 1].text == "=" || all[i - 1].text == "," || all[i - 1].text == "{");
            open.push_back(bracket);
        } else if ((t == ")" || t == "]" || t == "}") && !open.empty()) {
            closing = open.back();
            open.pop_back();
            closed = true;
        }
        if (t == ")") operandEnded = closed && !closing.control && !closing.cast;
        else if (t == "]") operandEnded = closed && !closing.attribute;
        else if (t != "++" && t != "--")
            operandEnded = (token.word() && !isKeyword(t) && !isHlslTypeName(t)) || token.number();
    }
}
