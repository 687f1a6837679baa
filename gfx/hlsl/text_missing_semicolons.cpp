#include "gfx/hlsl/text_missing_semicolons.h"

#include <cctype>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "gfx/hlsl/source_text.h"
#include "gfx/hlsl/text_places.h"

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

bool isEffectBlockWord(std::string_view word, bool topLevel) {
    if (word == "asm") return true;
    return topLevel && (word == "technique" || word == "Technique" || word == "technique10" || word == "technique11" ||
                        word == "pass");
}

// The token after the block that a technique, pass or asm word at i heads;
// i itself when no block follows before a ';'.
size_t effectBlockEnd(const std::vector<Token>& all, size_t i) {
    size_t open = i + 1;
    while (open < all.size() && all[open].text != "{" && all[open].text != ";") ++open;
    if (open >= all.size() || all[open].text != "{") return i;
    int depth = 0;
    for (size_t at = open; at < all.size(); ++at) {
        if (all[at].text == "{") ++depth;
        else if (all[at].text == "}" && --depth == 0) return at + 1;
    }
    return all.size();
}

// Where the operand that ended a line ends in the author's text, which holds
// it at `begin`: after it, or after the macro whose expansion it ended (an
// operand that a macro made stands where the macro was used), its
// arguments too. npos when the text holds neither there.
size_t operandEnd(const std::string& text, size_t begin, std::string_view operand) {
    if (begin >= text.size()) return std::string::npos;
    if (text.compare(begin, operand.size(), operand) == 0) return begin + operand.size();
    size_t at = begin;
    while (at < text.size() && (std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '_')) ++at;
    if (at == begin || std::isdigit(static_cast<unsigned char>(text[begin]))) return std::string::npos;
    size_t open = at;
    while (open < text.size() && (text[open] == ' ' || text[open] == '\t')) ++open;
    if (open >= text.size() || text[open] != '(') return at;
    for (int depth = 0; open < text.size(); ++open) {
        if (text[open] == '(') ++depth;
        else if (text[open] == ')' && --depth == 0) return open + 1;
        else if (text[open] == ';' || text[open] == '{' || text[open] == '}') break;
    }
    return std::string::npos;
}

class Finder {
public:
    Finder(const std::string& text, const std::string& file, const SourceTexts& authors, CompileMessages* messages,
           SourceEdits* edits)
        : places_(text, file), authors_(authors), messages_(messages), edits_(edits) {}

    // `token` starts an operand on a later line than `before`, which ended one.
    void report(const Token& before, const Token& token) {
        TextPlace at = places_.place(token.line, token.column);
        TextPlace after = places_.place(before.line, before.column);
        SourceView view(authors_, after.file);
        size_t begin = view.offset(after.line, after.column);
        size_t end = operandEnd(view.text(), begin, before.text);
        std::string written =
            end == std::string::npos ? std::string(before.text) : view.text().substr(begin, end - begin);
        messages_->error(at.file, at.line, at.column, MessageCode::syntaxError,
                         "syntax error: unexpected token '" + std::string(token.text) + "'; expected ';' after '" +
                             written + "' (line " + std::to_string(after.line) + ")");
        if (end == std::string::npos) return;
        std::vector<SourceEdit>& mends = (*edits_)[after.file];
        for (const SourceEdit& mend : mends)
            if (mend.begin == end && mend.end == end && mend.replacement == ";") return;
        mends.push_back(SourceEdit{end, end, ";"});
        mended_ = true;
    }

    bool mended() const { return mended_; }

private:
    TextPlaces places_;
    const SourceTexts& authors_;
    CompileMessages* messages_;
    SourceEdits* edits_;
    bool mended_ = false;
};

}  // namespace

bool findMissingSemicolons(const std::string& text, const std::string& file, const SourceTexts& authors,
                           CompileMessages* messages, SourceEdits* edits) {
    std::vector<Token> all = tokens(text);
    Finder finder(text, file, authors, messages, edits);
    std::vector<Bracket> open;
    // What the last token ended: an operand, after which an operand cannot follow.
    bool operandEnded = false;
    for (size_t i = 0; i < all.size(); ++i) {
        const Token& token = all[i];
        if (isEffectBlockWord(token.text, open.empty())) {
            size_t end = effectBlockEnd(all, i);
            if (end > i) {
                i = end - 1;
                operandEnded = false;
                continue;
            }
        }
        bool inBlock = !open.empty() && open.back().open == '{' && !open.back().initializer;
        bool startsOperand = (token.word() && !isKeyword(token.text)) || token.number();
        if (operandEnded && startsOperand && inBlock && i > 0 && token.line > all[i - 1].line)
            finder.report(all[i - 1], token);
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
    return finder.mended();
}
