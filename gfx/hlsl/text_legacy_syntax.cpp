// HLSL of the era that glslang's parser refuses.
#include <cctype>
#include <cstring>
#include <set>

#include "gfx/hlsl/text_prepass_rewrites.h"

namespace {

bool isScalarOrVectorType(const std::string& word) {
    static const char* bases[] = {"float", "half", "int", "uint", "bool", "double", "min16float", "min16int", "dword"};
    for (const char* base : bases) {
        size_t length = std::strlen(base);
        if (word.compare(0, length, base) != 0) continue;
        if (word.size() == length) return true;
        if (word.size() == length + 1 && word[length] >= '1' && word[length] <= '4') return true;
    }
    return false;
}

// The token after the statement that starts at i: a block, or a simple
// statement to its ';' (an if, for or while heads one more statement).
size_t statementAfter(const Source& source, size_t i) {
    if (source.is(i, "{")) return source.skipBracket(i, "{", "}");
    if (source.is(i, "for") || source.is(i, "while") || source.is(i, "if")) {
        size_t body = source.skipBracket(i + 1, "(", ")");
        size_t end = statementAfter(source, body);
        if (source.is(i, "if") && source.is(end, "else")) end = statementAfter(source, end + 1);
        return end;
    }
    while (i < source.size() && !source.is(i, ";")) {
        if (source.is(i, "(")) i = source.skipBracket(i, "(", ")");
        else if (source.is(i, "{")) i = source.skipBracket(i, "{", "}");
        else ++i;
    }
    return i + 1;
}

// The '{' of the block that holds token i, or size() at the top level.
size_t enclosingBlock(const Source& source, size_t i) {
    int depth = 0;
    while (i-- > 0) {
        if (source.is(i, "}")) ++depth;
        else if (source.is(i, "{") && depth-- == 0) return i;
    }
    return source.size();
}

bool readsName(const Source& source, size_t from, size_t to, const std::string& name) {
    for (size_t i = from; i < to; ++i) {
        if (source.word(i) != name || source.is(i - 1, ".")) continue;
        // A declaration of its own starts a new variable.
        if (isScalarOrVectorType(source.word(i - 1))) return false;
        return true;
    }
    return false;
}

// float3 -> 3, half -> 1, anything else 0.
int componentsOf(const std::string& type) {
    if (!isScalarOrVectorType(type)) return 0;
    char last = type.back();
    return last >= '1' && last <= '4' ? last - '0' : 1;
}

// The components of the variable declared last before token `before`
// under that name (`float2 a`, or `float2 b, a`), 0 when none is found.
int declaredComponents(const Source& source, size_t before, const std::string& name) {
    for (size_t i = before; i-- > 1;) {
        if (source.word(i) != name) continue;
        size_t at = i - 1;
        while (source.is(at, ",") && at >= 2 && source.isIdentifier(at - 1)) at -= 2;
        int components = componentsOf(source.word(at));
        if (components) return components;
    }
    return 0;
}

bool isSwizzle(const std::string& word) {
    if (word.empty() || word.size() > 4) return false;
    for (char c : word)
        if (std::string("xyzwrgba").find(c) == std::string::npos) return false;
    return true;
}

struct Piece {
    size_t first, end;  // tokens
    int components;
};

// `a`, `a.xy`: what one argument of the constructor writes, and how many
// components.
bool lvaluePiece(const Source& source, size_t first, size_t end, Piece* piece) {
    if (!source.isIdentifier(first)) return false;
    int components = 0;
    if (end == first + 1) components = declaredComponents(source, first, source.word(first));
    else if (end == first + 3 && source.is(first + 1, ".") && isSwizzle(source.word(first + 2)))
        components = int(source.word(first + 2).size());
    *piece = Piece{first, end, components};
    return components > 0;
}

}  // namespace

void assignConstructedLvalues(Source& source) {
    for (size_t i = 1; i + 3 < source.size(); ++i) {
        if (!source.isIdentifier(i) || !source.is(i + 1, "(")) continue;
        bool statementStart = source.is(i - 1, ";") || source.is(i - 1, "{") || source.is(i - 1, "}");
        if (!statementStart) continue;
        int total = componentsOf(source.word(i));
        if (total < 2) continue;
        size_t close = source.skipBracket(i + 1, "(", ")");
        if (!source.is(close, "=") || source.is(close + 1, "=")) continue;
        std::vector<Piece> pieces;
        int sum = 0;
        bool known = true;
        for (size_t first = i + 2; known && first < close;) {
            size_t end = first;
            while (end < close - 1 && !source.is(end, ",")) ++end;
            Piece piece;
            known = lvaluePiece(source, first, end, &piece);
            pieces.push_back(piece);
            sum += piece.components;
            first = end + 1;
        }
        size_t semicolon = close;
        while (semicolon < source.size() && !source.is(semicolon, ";")) ++semicolon;
        if (!known || sum != total || semicolon >= source.size()) continue;
        static const char* components = "xyzw";
        std::string assignments;
        int at = 0;
        for (const Piece& piece : pieces) {
            std::string target;
            for (size_t t = piece.first; t < piece.end; ++t) target += source.word(t);
            assignments +=
                " " + target + " = tovu_lvalue." + std::string(components + at, size_t(piece.components)) + ";";
            at += piece.components;
        }
        source.insertBefore(i, "{ " + source.word(i) + " tovu_lvalue =");
        source.blank(i, close + 1);
        source.insertAfter(semicolon, assignments + " }");
        i = semicolon;
    }
}

void renameKeywordNames(Source& source) {
    for (size_t i = 0; i < source.size(); ++i) {
        char first = source.first(i);
        if (first != 't' && first != 's') continue;
        bool texture = source.is(i, "texture"), sampler = source.is(i, "sampler");
        if (!texture && !sampler) continue;
        bool asType = source.isIdentifier(i + 1) || source.is(i + 1, "<");
        if (asType && !source.is(i - 1, ".")) continue;
        source.replace(i, texture ? "textur_" : "sample_");
    }
}

void hoistLoopVariables(Source& source) {
    std::set<std::string> hoisted;  // "block name": each is hoisted once
    for (size_t i = 0; i + 4 < source.size(); ++i) {
        if (source.first(i) != 'f' || !source.is(i, "for") || !source.is(i + 1, "(") ||
            !isScalarOrVectorType(source.word(i + 2)) || !source.isIdentifier(i + 3) || !source.is(i + 4, "="))
            continue;
        std::string name = source.word(i + 3);
        size_t block = enclosingBlock(source, i);
        if (block >= source.size()) continue;
        size_t loopEnd = statementAfter(source, i);
        size_t blockEnd = source.skipBracket(block, "{", "}") - 1;
        std::string key = std::to_string(block) + " " + name;
        bool already = hoisted.count(key) > 0;
        if (!already && !readsName(source, loopEnd, blockEnd, name)) continue;
        if (!already) {
            source.insertAfter(block, " " + source.word(i + 2) + " " + name + ";");
            hoisted.insert(key);
        }
        source.blank(i + 2, i + 3);
    }
}
