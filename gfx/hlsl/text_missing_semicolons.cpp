#include "gfx/hlsl/text_missing_semicolons.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "gfx/hlsl/source_text.h"
#include "gfx/hlsl/text_places.h"

namespace {

struct Token {
    std::string_view text;
    int line, column;
    bool word() const { return std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_'; }
    bool number() const {
        return std::isdigit(static_cast<unsigned char>(text[0])) || (text[0] == '.' && text.size() > 1);
    }
};

// Comments, strings and preprocessor lines fall out; what is left are words,
// numbers and one-character punctuation (with ++ and --). Read as the check
// goes, a few tokens ahead: the preprocessed text of macros that double
// holds millions of tokens.
class Scanner {
public:
    explicit Scanner(const std::string& text) : text_(text) {}

    // The token k after the one last taken; null past the end. Valid until
    // the next peek further on.
    const Token* peek(size_t k) {
        while (ahead_.size() - next_ <= k && scan()) {
        }
        return next_ + k < ahead_.size() ? &ahead_[next_ + k] : nullptr;
    }
    Token take() {
        Token token = ahead_[next_++];
        if (next_ == ahead_.size()) {
            ahead_.clear();
            next_ = 0;
        }
        return token;
    }

private:
    void newline(size_t position) {
        ++line_;
        lineStart_ = position + 1;
        lineHasToken_ = false;
    }

    bool scan() {
        const std::string& text = text_;
        size_t& at = at_;
        while (at < text.size()) {
            char c = text[at];
            if (c == '\n') {
                newline(at);
                ++at;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++at;
            } else if ((c == '/' && at + 1 < text.size() && text[at + 1] == '/') || (c == '#' && !lineHasToken_)) {
                while (at < text.size() && text[at] != '\n') {
                    if (c == '#' && text[at] == '\\' && at + 1 < text.size() && text[at + 1] == '\n') newline(++at);
                    ++at;
                }
            } else if (c == '/' && at + 1 < text.size() && text[at + 1] == '*') {
                size_t close = text.find("*/", at + 2);
                size_t end = close == std::string::npos ? text.size() : close + 2;
                for (; at < end; ++at)
                    if (text[at] == '\n') newline(at);
            } else {
                size_t begin = at;
                at = tokenEnd(begin);
                ahead_.push_back(
                    Token{std::string_view(text).substr(begin, at - begin), line_, int(begin - lineStart_) + 1});
                lineHasToken_ = true;
                return true;
            }
        }
        return false;
    }

    size_t tokenEnd(size_t at) const {
        const std::string& text = text_;
        char c = text[at];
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
        return std::min(at, text.size());
    }

    const std::string& text_;
    std::vector<Token> ahead_;  // from next_ on: read, not taken yet
    size_t next_ = 0;
    size_t at_ = 0, lineStart_ = 0;
    int line_ = 1;
    bool lineHasToken_ = false;
};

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

// Takes the block that the technique, pass or asm word just taken heads,
// true; false, taking nothing, when no block follows before a ';'.
bool skipEffectBlock(Scanner* scanner) {
    size_t open = 0;
    for (const Token* token; (token = scanner->peek(open)) && token->text != "{"; ++open)
        if (token->text == ";") return false;
    if (!scanner->peek(open)) return false;
    for (size_t k = 0; k < open; ++k) scanner->take();
    for (int depth = 0; scanner->peek(0);) {
        Token token = scanner->take();
        if (token.text == "{") ++depth;
        else if (token.text == "}" && --depth == 0) break;
    }
    return true;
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
    Scanner scanner(text);
    Finder finder(text, file, authors, messages, edits);
    std::vector<Bracket> open;
    // What the last token ended: an operand, after which an operand cannot follow.
    bool operandEnded = false;
    Token before{"", 0, 0};  // the token before this one; empty at the start
    while (scanner.peek(0)) {
        Token token = scanner.take();
        std::string_view t = token.text, previous = before.text;
        // NOTE: most tokens of a long expansion are one character: they are
        // told apart by it before any word is compared.
        const char c = t[0];
        const bool single = t.size() == 1, word = token.word();
        if (word && (c == 'a' || c == 't' || c == 'T' || c == 'p') && isEffectBlockWord(t, open.empty()) &&
            skipEffectBlock(&scanner)) {
            operandEnded = false;
            before = Token{"}", token.line, token.column};
            continue;
        }
        const bool keyword = word && isKeyword(t);
        bool inBlock = !open.empty() && open.back().open == '{' && !open.back().initializer;
        bool startsOperand = (word && !keyword) || token.number();
        if (operandEnded && startsOperand && inBlock && !previous.empty() && token.line > before.line)
            finder.report(before, token);
        Bracket bracket;
        bracket.open = c;
        bool closed = false;
        Bracket closing{' '};
        if (single && c == '(') {
            bracket.control = previous == "if" || previous == "for" || previous == "while" || previous == "switch";
            const Token* close = scanner.peek(1);  // first: reading on may move the tokens read
            const Token* type = scanner.peek(0);
            bracket.cast = type && close && isHlslTypeName(type->text) && close->text == ")";
            open.push_back(bracket);
        } else if (single && c == '[') {
            bracket.attribute = previous.empty() || previous == ";" || previous == "{" || previous == "}";
            open.push_back(bracket);
        } else if (single && c == '{') {
            bracket.initializer = previous == "=" || previous == "," || previous == "{";
            open.push_back(bracket);
        } else if (single && (c == ')' || c == ']' || c == '}') && !open.empty()) {
            closing = open.back();
            open.pop_back();
            closed = true;
        }
        const bool step = t.size() == 2 && (c == '+' || c == '-') && t[1] == c;  // ++ or --
        if (single && c == ')') operandEnded = closed && !closing.control && !closing.cast;
        else if (single && c == ']') operandEnded = closed && !closing.attribute;
        else if (!step) operandEnded = (word && !keyword && !isHlslTypeName(t)) || token.number();
        before = token;
    }
    return finder.mended();
}
