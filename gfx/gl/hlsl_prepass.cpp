#include "gfx/gl/hlsl_prepass.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <set>

namespace {

// ---- Tokens ---------------------------------------------------------------------

enum class TokenKind { identifier, number, punctuation, string };

struct Token {
    TokenKind kind;
    size_t begin, end;
};

bool isIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

size_t skipLine(const std::string& text, size_t at) {
    while (at < text.size() && text[at] != '\n') {
        if (text[at] == '\\' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
        ++at;
    }
    return at;
}

// Comments, whitespace and preprocessor lines fall between tokens; an
// unterminated comment simply ends the tokens, and glslang reports it.
std::vector<Token> tokenize(const std::string& text) {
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
            at = skipLine(text, at);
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

// ---- Edits ----------------------------------------------------------------------

struct Edit {
    size_t begin, end;
    std::string replacement;
};

class Source {
public:
    Source(const std::string& text) : text_(text), tokens_(tokenize(text)) {}

    size_t size() const { return tokens_.size(); }
    std::string word(size_t i) const {
        return i < tokens_.size() ? text_.substr(tokens_[i].begin, tokens_[i].end - tokens_[i].begin) : "";
    }
    bool is(size_t i, const char* word) const {
        if (i >= tokens_.size()) return false;
        size_t length = tokens_[i].end - tokens_[i].begin;
        return length == std::strlen(word) && text_.compare(tokens_[i].begin, length, word) == 0;
    }
    bool isIdentifier(size_t i) const { return i < tokens_.size() && tokens_[i].kind == TokenKind::identifier; }
    const Token& token(size_t i) const { return tokens_[i]; }

    // The token after the one that closes the bracket opened at i.
    size_t skipBracket(size_t i, const char* open, const char* close) const {
        int depth = 0;
        for (; i < tokens_.size(); ++i) {
            if (is(i, open)) ++depth;
            else if (is(i, close) && --depth == 0) return i + 1;
        }
        return tokens_.size();
    }

    void blank(size_t first, size_t last) {  // tokens first..last-1, newlines kept
        if (first >= last || first >= tokens_.size()) return;
        size_t begin = tokens_[first].begin;
        size_t end = tokens_[std::min(last, tokens_.size()) - 1].end;
        std::string spaces = text_.substr(begin, end - begin);
        for (char& c : spaces)
            if (c != '\n' && c != '\r') c = ' ';
        edits_.push_back(Edit{begin, end, spaces});
    }
    void replace(size_t i, const std::string& replacement) {
        edits_.push_back(Edit{tokens_[i].begin, tokens_[i].end, replacement});
    }
    void insertAfter(size_t i, const std::string& text) {
        edits_.push_back(Edit{tokens_[i].end, tokens_[i].end, text});
    }

    std::string apply() {
        std::stable_sort(edits_.begin(), edits_.end(),
                         [](const Edit& a, const Edit& b) { return a.begin < b.begin; });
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

private:
    const std::string& text_;
    std::vector<Token> tokens_;
    std::vector<Edit> edits_;
};

// ---- Types ----------------------------------------------------------------------

bool startsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

std::string lower(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// "float", "half3", "float4x3": its rows and columns (1 and 1 for scalars and
// vectors); false for non-float types.
bool floatShape(const std::string& type, int* rows, int* columns) {
    static const char* bases[] = {"float", "half", "double", "min16float", "min10float"};
    for (const char* base : bases) {
        if (!startsWith(type, base)) continue;
        std::string shape = type.substr(std::strlen(base));
        *rows = 1;
        *columns = 1;
        if (shape.empty()) return true;
        if (shape.size() == 1 && shape[0] >= '1' && shape[0] <= '4') return true;
        if (shape.size() == 3 && shape[1] == 'x' && shape[0] >= '1' && shape[0] <= '4' &&
            shape[2] >= '1' && shape[2] <= '4') {
            *rows = shape[0] - '0';
            *columns = shape[2] - '0';
            return true;
        }
        return false;
    }
    if (type == "vector") return *rows = 1, *columns = 1, true;
    if (type == "matrix") return *rows = 4, *columns = 4, true;
    return false;
}

bool isIntegerOrBoolType(const std::string& type) {
    static const char* bases[] = {"int", "uint", "bool", "dword", "min16int", "min16uint"};
    for (const char* base : bases) {
        if (!startsWith(type, base)) continue;
        std::string shape = type.substr(std::strlen(base));
        if (shape.empty() || (shape.size() == 1 && shape[0] >= '1' && shape[0] <= '4') ||
            (shape.size() == 3 && shape[1] == 'x'))
            return true;
    }
    return false;
}

bool isTextureType(const std::string& type) {
    static const char* names[] = {"texture", "texture1d", "texture2d", "texture3d", "texturecube"};
    std::string name = lower(type);
    for (const char* known : names)
        if (name == known) return true;
    return false;
}

bool isQualifier(const std::string& word) {
    static const char* words[] = {"static", "uniform", "extern", "const", "shared", "volatile",
                                  "row_major", "column_major", "precise", "nointerpolation",
                                  "groupshared"};
    for (const char* known : words)
        if (word == known) return true;
    return false;
}

// ---- Declarations ---------------------------------------------------------------

struct Declarator {
    size_t name;                 // token index
    size_t afterArray;           // token after the name and its [N] parts
    int elements = 1;
    int explicitRegister = -1;   // c register, -1 when none
    bool hasBinding = false;     // a register or packoffset of any kind
};

struct Declaration {
    size_t first, end;  // tokens first..end-1, end at the ';'
    bool isStatic = false;
    bool rowMajor = false;
    size_t type;        // token index
    std::vector<Declarator> declarators;
};

int registersOf(const Source& source, const Declaration& declaration, const Declarator& declarator) {
    int rows, columns;
    if (!floatShape(source.word(declaration.type), &rows, &columns)) return 0;
    // NOTE: Direct3D 9 packs a column_major matrix one column per register.
    int perElement = declaration.rowMajor ? rows : columns;
    return perElement * declarator.elements;
}

class Prepass {
public:
    Prepass(const std::string& text, PrepassContext* context) : source_(text), context_(context) {}

    std::string run() {
        std::vector<Declaration> globals;
        for (size_t i = 0; i < source_.size();) i = topLevel(i, &globals);
        typeUntypedSamplers();
        replaceFixedTypes();
        for (const Declaration& declaration : globals) markExplicitRegisters(declaration);
        for (const Declaration& declaration : globals) rewriteGlobal(declaration);
        return source_.apply();
    }

private:
    // One top-level statement from token i; returns the token after it.
    size_t topLevel(size_t i, std::vector<Declaration>* globals) {
        std::string word = source_.word(i);
        if (word == "technique" || word == "technique10" || word == "technique11" ||
            word == "Technique" || word == "pass") {
            size_t end = blockEnd(i);
            source_.blank(i, end);
            return end;
        }
        if (word == "struct" || word == "cbuffer" || word == "tbuffer") return statementEnd(i);
        if (word == "typedef" || word == ";") return statementEnd(i);
        return declaration(i, globals);
    }

    // The token after a "name <annotations> { ... }" block and an optional ';'.
    size_t blockEnd(size_t i) const {
        while (i < source_.size() && !source_.is(i, "{")) ++i;
        i = source_.skipBracket(i, "{", "}");
        return source_.is(i, ";") ? i + 1 : i;
    }

    // The token after the ';' that ends a statement, braces nested.
    size_t statementEnd(size_t i) const {
        for (; i < source_.size(); ++i) {
            if (source_.is(i, "{")) i = source_.skipBracket(i, "{", "}") - 1;
            else if (source_.is(i, ";")) return i + 1;
        }
        return i;
    }

    size_t declaration(size_t i, std::vector<Declaration>* globals) {
        Declaration declaration;
        declaration.first = i;
        while (isQualifier(source_.word(i))) {
            if (source_.is(i, "static")) declaration.isStatic = true;
            if (source_.is(i, "row_major")) declaration.rowMajor = true;
            ++i;
        }
        if (!source_.isIdentifier(i)) return i + 1;
        declaration.type = i++;
        if (source_.is(i, "<")) i = source_.skipBracket(i, "<", ">");  // vector<float, 4>
        if (isTextureType(source_.word(declaration.type))) {
            size_t end = i;
            while (end < source_.size() && !source_.is(end, ";"))
                end = source_.is(end, "<") ? source_.skipBracket(end, "<", ">") : end + 1;
            end = std::min(end + 1, source_.size());
            source_.blank(declaration.first, end);
            return end;
        }
        while (source_.isIdentifier(i)) {
            Declarator declarator;
            declarator.name = i++;
            if (source_.is(i, "(")) return functionEnd(i);
            i = declaratorRest(i, &declarator);
            declaration.declarators.push_back(declarator);
            if (!source_.is(i, ",")) break;
            ++i;
        }
        size_t end = statementEnd(i);
        declaration.end = end == 0 ? 0 : end - 1;
        globals->push_back(declaration);
        return end;
    }

    size_t functionEnd(size_t i) const {
        i = source_.skipBracket(i, "(", ")");
        while (i < source_.size() && !source_.is(i, "{") && !source_.is(i, ";")) ++i;
        return source_.is(i, ";") ? i + 1 : source_.skipBracket(i, "{", "}");
    }

    // After a declarator's name: arrays, semantics, registers, annotations,
    // initializer; stops at the ',' or ';' that ends it.
    size_t declaratorRest(size_t i, Declarator* declarator) {
        declarator->afterArray = i;
        while (source_.is(i, "[")) {
            int count = std::atoi(source_.word(i + 1).c_str());
            declarator->elements *= count > 0 ? count : 1;
            i = source_.skipBracket(i, "[", "]");
            declarator->afterArray = i;
        }
        while (source_.is(i, ":")) {
            std::string what = source_.word(i + 1);
            if ((what == "register" || what == "packoffset") && source_.is(i + 2, "(")) {
                declarator->hasBinding = true;
                std::string reg = lower(source_.word(i + 3));
                if (what == "register" && reg.size() > 1 && reg[0] == 'c')
                    declarator->explicitRegister = std::atoi(reg.c_str() + 1);
                i = source_.skipBracket(i + 2, "(", ")");
            } else {
                i += 2;
            }
        }
        if (source_.is(i, "<")) {  // effect annotations
            size_t end = source_.skipBracket(i, "<", ">");
            source_.blank(i, end);
            i = end;
        }
        if (source_.is(i, "=")) {
            if (source_.is(i + 1, "sampler_state")) {
                size_t end = source_.skipBracket(i + 1, "{", "}");
                source_.blank(i, end);
                return end;
            }
            for (++i; i < source_.size() && !source_.is(i, ",") && !source_.is(i, ";"); ++i) {
                if (source_.is(i, "{")) i = source_.skipBracket(i, "{", "}") - 1;
                else if (source_.is(i, "(")) i = source_.skipBracket(i, "(", ")") - 1;
            }
        }
        return i;
    }

    void markExplicitRegisters(const Declaration& declaration) {
        for (const Declarator& declarator : declaration.declarators) {
            if (declarator.explicitRegister < 0) continue;
            take(declarator.explicitRegister, std::max(1, registersOf(source_, declaration, declarator)));
        }
    }

    void take(int first, int count) {
        auto& taken = context_->takenRegisters;
        if (size_t(first + count) > taken.size()) taken.resize(first + count, false);
        for (int r = first; r < first + count; ++r) taken[r] = true;
    }

    int lowestFree(int count) const {
        const auto& taken = context_->takenRegisters;
        for (int first = 0;; ++first) {
            int r = first;
            while (r < first + count && (size_t(r) >= taken.size() || !taken[r])) ++r;
            if (r == first + count) return first;
        }
    }

    void rewriteGlobal(const Declaration& declaration) {
        if (declaration.isStatic || declaration.declarators.empty()) return;
        std::string type = source_.word(declaration.type);
        if (isIntegerOrBoolType(type)) return makeStatic(declaration);
        for (const Declarator& declarator : declaration.declarators) {
            int count = registersOf(source_, declaration, declarator);
            if (count == 0 || declarator.hasBinding) continue;
            int first = lowestFree(count);
            take(first, count);
            source_.insertAfter(declarator.afterArray - 1, " : register(c" + std::to_string(first) + ")");
        }
    }

    // int and bool constants live in register files that tovu never sets;
    // as static globals they keep their defaults and stay out of the float
    // array.
    void makeStatic(const Declaration& declaration) {
        bool sawStatic = false;
        for (size_t i = declaration.first; i < declaration.type; ++i) {
            if (source_.is(i, "uniform") || source_.is(i, "extern") || source_.is(i, "shared")) {
                source_.replace(i, sawStatic ? "" : "static");
                sawStatic = true;
            }
        }
        if (!sawStatic) source_.replace(declaration.type, "static " + source_.word(declaration.type));
        for (const Declarator& declarator : declaration.declarators) {
            for (size_t i = declarator.afterArray; i < declaration.end; ++i) {
                if (source_.is(i, ":") && source_.is(i + 1, "register")) {
                    source_.blank(i, source_.skipBracket(i + 2, "(", ")"));
                }
                if (source_.is(i, "=") || source_.is(i, ",")) break;
            }
        }
    }

    // NOTE: glslang types an untyped sampler 2D whatever reads it; an author
    // of the era wrote `sampler s; tex3D(s, p)` and meant the volume.
    void typeUntypedSamplers() {
        std::set<std::string> volumes, cubes;
        for (size_t i = 0; i + 2 < source_.size(); ++i) {
            std::string word = source_.word(i);
            if (!source_.is(i + 1, "(") || !source_.isIdentifier(i + 2)) continue;
            if (startsWith(word, "tex3D")) volumes.insert(source_.word(i + 2));
            if (startsWith(word, "texCUBE")) cubes.insert(source_.word(i + 2));
        }
        for (size_t i = 0; i + 1 < source_.size(); ++i) {
            if (!source_.is(i, "sampler") || !source_.isIdentifier(i + 1)) continue;
            std::string name = source_.word(i + 1);
            if (volumes.count(name)) source_.replace(i, "sampler3D");
            else if (cubes.count(name)) source_.replace(i, "samplerCUBE");
            else source_.replace(i, "sampler2D");
        }
    }

    void replaceFixedTypes() {
        for (size_t i = 0; i < source_.size(); ++i) {
            std::string word = source_.word(i);
            int rows, columns;
            if (startsWith(word, "fixed") && floatShape("half" + word.substr(5), &rows, &columns))
                source_.replace(i, "half" + word.substr(5));
        }
    }

    Source source_;
    PrepassContext* context_;
};

}  // namespace

std::string prepassHlsl(const std::string& text, const std::string&, PrepassContext* context) {
    std::string body = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? text.substr(3) : text;
    // NOTE: a NUL byte would end glslang's reading of the string early.
    std::replace(body.begin(), body.end(), '\0', ' ');
    PrepassContext scratch;
    return Prepass(body, context ? context : &scratch).run();
}
