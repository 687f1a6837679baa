#include "gfx/hlsl/text_missing_semicolons.h"

#include <cctype>
#include <string_view>
#include <unordered_set>

#include "gfx/hlsl/text_places.h"

namespace {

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

bool isEffectBlockWord(std::string_view word, bool topLevel) {
    if (word == "asm") return true;
    return topLevel && (word == "technique" || word == "Technique" || word == "technique10" || word == "technique11" ||
                        word == "pass");
}

// The token after the block that the technique, pass or asm word at i
// heads; i when no block follows before a ';'.
size_t effectBlockEnd(const Source& source, size_t i) {
    size_t open = i + 1;
    while (open < source.size() && !source.is(open, "{")) {
        if (source.is(open, ";")) return i;
        ++open;
    }
    return open < source.size() ? source.skipBracket(open, "{", "}") : i;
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

}  // namespace

void MissingSemicolonCheck::token(size_t i) {
    if (i < skipUntil_) return;
    const std::string_view t = source_.view(i);
    // NOTE: most tokens of a long expansion are one character: they are
    // told apart by it before any word is compared.
    const char c = t[0];
    const bool word = source_.isIdentifier(i), number = source_.token(i).kind == TokenKind::number;
    if (word && (c == 'a' || c == 't' || c == 'T' || c == 'p') && isEffectBlockWord(t, open_.empty())) {
        size_t end = effectBlockEnd(source_, i);
        if (end > i) {
            skipUntil_ = end;
            operandEnded_ = false;
            before_ = i, beforeText_ = "}", any_ = true;
            return;
        }
    }
    const bool keyword = word && isKeyword(t);
    const bool inBlock = !open_.empty() && open_.back().open == '{' && !open_.back().initializer;
    if (operandEnded_ && ((word && !keyword) || number) && inBlock && any_ &&
        source_.token(i).line > source_.token(before_).line)
        report(i);
    // ++ and --, which the tokens hold as two characters, leave an operand
    // ended as it was.
    if ((c == '+' || c == '-') && source_.first(i + 1) == c && source_.adjacent(i)) {
        skipUntil_ = i + 2;
        before_ = i, beforeText_ = std::string_view(source_.text()).substr(source_.token(i).begin, 2), any_ = true;
        return;
    }
    const bool single = t.size() == 1;
    if (single && (c == '(' || c == '[' || c == '{')) {
        bracket(i, c);
    } else if (single && (c == ')' || c == ']' || c == '}') && !open_.empty()) {
        Bracket closing = open_.back();
        open_.pop_back();
        if (c == ')') operandEnded_ = !closing.control && !closing.cast;
        else if (c == ']') operandEnded_ = !closing.attribute;
        else operandEnded_ = false;
    } else {
        operandEnded_ = (word && !keyword && !isHlslTypeName(t)) || number;
    }
    before_ = i, beforeText_ = t, any_ = true;
}

void MissingSemicolonCheck::bracket(size_t i, char c) {
    const std::string_view previous = any_ ? beforeText_ : std::string_view();
    Bracket bracket;
    bracket.open = c;
    if (c == '(') {
        bracket.control = previous == "if" || previous == "for" || previous == "while" || previous == "switch";
        bracket.cast = i + 2 < source_.size() && isHlslTypeName(source_.view(i + 1)) && source_.is(i + 2, ")");
    } else if (c == '[') {
        bracket.attribute = previous.empty() || previous == ";" || previous == "{" || previous == "}";
    } else {
        bracket.initializer = previous == "=" || previous == "," || previous == "{";
    }
    open_.push_back(bracket);
    operandEnded_ = false;
}

// Token `at` starts an operand on a later line than before_, which ended one.
void MissingSemicolonCheck::report(size_t at) {
    TextPlace place = source_.place(at);
    TextPlace after = source_.place(before_);
    SourceView view(reports_->authors, after.file);
    size_t begin = view.offset(after.line, after.column);
    size_t end = operandEnd(view.text(), begin, beforeText_);
    std::string written = end == std::string::npos ? std::string(beforeText_) : view.text().substr(begin, end - begin);
    // The operand may end an included file, and the next statement stand
    // in the file that included it.
    std::string file = reports_->names ? reports_->names->authorsName(after.file) : after.file;
    std::string line = "line " + std::to_string(after.line) + (after.file == place.file ? "" : " of " + file);
    reports_->messages->error(place.file, place.line, place.column, MessageCode::syntaxError,
                              "syntax error: unexpected token '" + source_.word(at) + "'; expected ';' after '" +
                                  written + "' (" + line + ")");
    if (end == std::string::npos) return;
    std::vector<SourceEdit>& mends = (*reports_->edits)[after.file];
    for (const SourceEdit& mend : mends)
        if (mend.begin == end && mend.end == end && mend.replacement == ";") return;
    mends.push_back(SourceEdit{end, end, ";"});
    reports_->mended = true;
}
