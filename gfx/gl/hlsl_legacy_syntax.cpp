// HLSL of the era that glslang's parser refuses.
#include <cctype>
#include <cstring>
#include <set>

#include "gfx/gl/hlsl_prepass_rewrites.h"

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

}  // namespace

void renameKeywordNames(Source& source) {
    for (size_t i = 0; i < source.size(); ++i) {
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
        if (!source.is(i, "for") || !source.is(i + 1, "(") || !isScalarOrVectorType(source.word(i + 2)) ||
            !source.isIdentifier(i + 3) || !source.is(i + 4, "="))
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
