#include "gfx/hlsl/text_error_recovery.h"

#include <algorithm>
#include <cctype>
#include <regex>
#include <tuple>

namespace {

bool isWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

size_t wordEnd(const std::string& text, size_t at) {
    while (at < text.size() && isWordChar(text[at])) ++at;
    return at;
}

size_t skipSpaces(const std::string& text, size_t at) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    return at;
}

// Spaces for every byte but line ends, so that lines stay where they are.
std::string blanked(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c != '\n' && c != '\r') c = ' ';
    return out;
}

// The statement around `at`: from after the ';', '{' or '}' before it to
// its ';' (kept out when a brace ends it first), brackets nested.
void statementAround(const std::string& text, size_t at, size_t* begin, size_t* end) {
    int depth = 0;
    size_t i = at;
    while (i > 0) {
        char c = text[i - 1];
        if (c == ')' || c == ']') ++depth;
        else if ((c == '(' || c == '[') && depth > 0) --depth;
        else if (depth == 0 && (c == ';' || c == '{' || c == '}')) break;
        --i;
    }
    *begin = i;
    depth = 0;
    char last = '\0';  // the last character before i that is not a space
    for (size_t back = at; back > 0 && last == '\0'; --back)
        if (!std::isspace(static_cast<unsigned char>(text[back - 1]))) last = text[back - 1];
    for (i = at; i < text.size(); ++i) {
        char c = text[i];
        // An initializer's braces nest like brackets: "= { 1, 2 }".
        bool initializer = c == '{' && (last == '=' || last == ',' || (last == '{' && depth > 0));
        if (!std::isspace(static_cast<unsigned char>(c))) last = c;
        if (c == '(' || c == '[' || initializer) ++depth;
        else if ((c == ')' || c == ']' || (c == '}' && depth > 0)) && depth > 0) --depth;
        else if (depth == 0 && (c == '{' || c == '}')) break;
        else if (depth == 0 && c == ';') {
            ++i;
            break;
        }
    }
    *end = i;
}

class Mender {
public:
    Mender(const std::string& text, size_t at) : text_(text), at_(at) {}

    bool mend(const CompileMessage& error, SourceEdit* edit) {
        edit_ = edit;
        switch (error.code) {
        case MessageCode::undeclaredIdentifier: return unknownName();
        case MessageCode::noMatchingFunction: return callOfName();
        case MessageCode::redefinition: return redefinition();
        case MessageCode::cannotConvert: return conversion();
        case MessageCode::invalidSubscript: return subscript();
        case MessageCode::indexOutOfBounds: return index();
        case MessageCode::syntaxError: return syntax(error.text);
        case MessageCode::constructorArguments: return callOfName();
        case MessageCode::constObject:
        case MessageCode::typeMismatch: return statement();
        default: return false;
        }
    }

private:
    bool put(size_t begin, size_t end, const std::string& replacement) {
        if (begin > end || end > text_.size()) return false;
        *edit_ = SourceEdit{begin, end, replacement};
        return true;
    }
    bool blank(size_t begin, size_t end) {
        return end > begin && put(begin, end, blanked(text_.substr(begin, end - begin)));
    }
    // A 0 in place of an expression: it takes any numeric type, so what the
    // expression fed reads no fault of the mend's.
    bool zero(size_t begin, size_t end) {
        if (end <= begin) return false;
        std::string replacement = blanked(text_.substr(begin, end - begin));
        replacement[0] = '0';
        return put(begin, end, replacement);
    }

    // The ')' that closes the '(' at `open`; npos when there is none.
    size_t closing(size_t open) const {
        int depth = 0;
        for (size_t i = open; i < text_.size(); ++i) {
            if (text_[i] == '(') ++depth;
            else if (text_[i] == ')' && --depth == 0) return i;
        }
        return std::string::npos;
    }

    bool unknownName() {
        size_t end = wordEnd(text_, at_);
        if (end == at_) return false;
        if (skipSpaces(text_, end) < text_.size() && text_[skipSpaces(text_, end)] == '(') return callOfName();
        // A number in its place; in brackets where a member or swizzle
        // follows, since "0.x" would read as a number.
        size_t length = end - at_;
        bool member = end < text_.size() && text_[end] == '.';
        std::string zero = member ? "(0)" : "0";
        if (zero.size() < length) zero += std::string(length - zero.size(), ' ');
        return put(at_, end, zero);
    }

    // An intrinsic's wrong argument count, or a function of no such name:
    // the call becomes 0.
    bool callOfName() {
        size_t end = wordEnd(text_, at_);
        size_t open = skipSpaces(text_, end);
        if (end == at_ || open >= text_.size() || text_[open] != '(') return false;
        size_t close = closing(open);
        return close != std::string::npos && zero(at_, close + 1);
    }

    // The second declaration becomes an assignment to the first.
    bool redefinition() {
        size_t end = wordEnd(text_, at_);
        size_t next = skipSpaces(text_, end);
        if (next >= text_.size() || (text_[next] != '=' && text_[next] != ';')) return false;
        size_t typeEnd = at_;
        while (typeEnd > 0 && std::isspace(static_cast<unsigned char>(text_[typeEnd - 1]))) --typeEnd;
        size_t typeBegin = typeEnd;
        while (typeBegin > 0 && isWordChar(text_[typeBegin - 1])) --typeBegin;
        if (text_[next] == ';') {
            size_t begin, stop;
            statementAround(text_, at_, &begin, &stop);
            return blank(begin, stop);
        }
        return blank(typeBegin, typeEnd);
    }

    // A declaration keeps its name, without the value that does not fit.
    bool conversion() {
        size_t begin, end;
        statementAround(text_, at_, &begin, &end);
        if (at_ < text_.size() && text_[at_] == '=') {
            size_t semicolon = end > 0 && text_[end - 1] == ';' ? end - 1 : end;
            return blank(at_, semicolon);
        }
        return statement();
    }

    // "uv.z" becomes 0, and so does "s.Sample(uv)".
    bool subscript() {
        size_t end = wordEnd(text_, at_);
        if (end == at_ || at_ == 0 || text_[at_ - 1] != '.') return false;
        size_t begin = at_ - 1;
        while (begin > 0 && (isWordChar(text_[begin - 1]) || text_[begin - 1] == '.')) --begin;
        size_t open = skipSpaces(text_, end);
        if (open < text_.size() && text_[open] == '(') {
            size_t close = closing(open);
            if (close == std::string::npos) return false;
            end = close + 1;
        }
        return zero(begin, end);
    }

    // A declaration keeps its type and name, so that its uses stay sound.
    bool statement() {
        size_t begin, end;
        statementAround(text_, at_, &begin, &end);
        static const std::regex declaration(R"(^\s*((static|const|uniform)\s+)*\w+\s+\w+\s*=)");
        std::smatch match;
        std::string text = text_.substr(begin, end - begin);
        if (std::regex_search(text, match, declaration)) {
            size_t equals = begin + match.length(0) - 1;
            size_t stop = end > 0 && text_[end - 1] == ';' ? end - 1 : end;
            return blank(equals, stop);
        }
        return blank(begin, end);
    }

    bool index() {
        size_t open = text_.find('[', at_);
        size_t close = open == std::string::npos ? open : text_.find(']', open);
        if (close == std::string::npos || close == open + 1) return false;
        std::string zero = "0" + std::string(close - open - 2, ' ');
        return put(open + 1, close, zero);
    }

    bool syntax(const std::string& text) {
        if (text.rfind("unrecognized identifier", 0) == 0) {  // a type: float
            size_t end = wordEnd(text_, at_);
            std::string type = "float";
            if (end - at_ > type.size()) type += std::string(end - at_ - type.size(), ' ');
            return end > at_ && put(at_, end, type);
        }
        if (text.find("end of file") != std::string::npos || text.find("unexpected token") == std::string::npos)
            return false;
        if (text.find("expected ';'") != std::string::npos) {
            // In the space before the token, where there is one, so that
            // the columns after it stay.
            if (at_ > 0 && (text_[at_ - 1] == ' ' || text_[at_ - 1] == '\t')) return put(at_ - 1, at_, ";");
            return put(at_, at_, ";");
        }
        return statement();
    }

    const std::string& text_;
    size_t at_;
    SourceEdit* edit_ = nullptr;
};

bool sameMessage(const CompileMessage& a, const CompileMessage& b) {
    return std::tie(a.file, a.line, a.column, a.warning, a.text) ==
           std::tie(b.file, b.line, b.column, b.warning, b.text);
}

}  // namespace

std::string withEdits(const std::string& text, const std::string& file, const SourceEdits& edits) {
    auto found = edits.find(file);
    if (found == edits.end()) return text;
    std::vector<SourceEdit> sorted = found->second;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const SourceEdit& a, const SourceEdit& b) { return a.begin < b.begin; });
    std::string out;
    size_t at = 0;
    for (const SourceEdit& edit : sorted) {
        if (edit.begin < at || edit.end > text.size()) continue;
        out.append(text, at, edit.begin - at);
        out += edit.replacement;
        at = edit.end;
    }
    out.append(text, at, std::string::npos);
    return out;
}

namespace {

bool contains(const CompileMessages& messages, const CompileMessage& message) {
    return std::any_of(messages.items.begin(), messages.items.end(),
                       [&](const CompileMessage& old) { return sameMessage(old, message); });
}

bool isFollowOn(const CompileMessage& error, const SourceTexts& texts, const SourceEdits& edits) {
    if (error.code == MessageCode::missingReturn) return !edits.empty();
    // A mend keeps every name declared, so an unknown one is the author's.
    if (error.code == MessageCode::undeclaredIdentifier) return false;
    auto mends = edits.find(error.file);
    if (mends == edits.end()) return false;
    size_t at = SourceView(texts, error.file).offset(error.line, error.column);
    for (const SourceEdit& mend : mends->second)
        if (at >= mend.statementBegin && at < mend.statementEnd) return true;
    return false;
}

}  // namespace

const CompileMessage* takeNewMessages(const CompileMessages& found, const SourceTexts& texts, const SourceEdits& edits,
                                      CompileMessages* messages, CompileMessages* dropped) {
    const CompileMessage* firstNewError = nullptr;
    for (const CompileMessage& message : found.items) {
        if (contains(*messages, message) || contains(*dropped, message)) continue;
        bool followOn = !message.warning && isFollowOn(message, texts, edits);
        (followOn ? dropped : messages)->items.push_back(message);
        if (!message.warning && !firstNewError) firstNewError = &message;
    }
    return firstNewError;
}

void sortByPlace(CompileMessages* messages) {
    std::vector<std::string> files;
    for (const CompileMessage& message : messages->items)
        if (std::find(files.begin(), files.end(), message.file) == files.end()) files.push_back(message.file);
    auto rank = [&](const CompileMessage& message) {
        return std::make_tuple(std::find(files.begin(), files.end(), message.file) - files.begin(), message.line,
                               message.column);
    };
    std::stable_sort(messages->items.begin(), messages->items.end(),
                     [&](const CompileMessage& a, const CompileMessage& b) { return rank(a) < rank(b); });
}

bool addRecoveryEdit(const CompileMessage& error, const SourceTexts& texts, SourceEdits* edits) {
    SourceView view(texts, error.file);
    size_t at = view.offset(error.line, error.column);
    if (at == std::string::npos) return false;
    SourceEdit edit;
    if (!Mender(view.text(), at).mend(error, &edit)) return false;
    statementAround(view.text(), at, &edit.statementBegin, &edit.statementEnd);
    std::vector<SourceEdit>& mends = (*edits)[error.file];
    for (const SourceEdit& old : mends)
        if (edit.begin < old.end && old.begin < edit.end) return false;  // the same place again
    mends.push_back(edit);
    return true;
}
