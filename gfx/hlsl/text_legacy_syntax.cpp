// HLSL of the era that glslang's parser refuses.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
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

void ConstructedLvalues::token(size_t i) {
    Source& source = source_;
    if (i < skipUntil_ || i + 3 >= source.size()) return;
    int total = componentsOf(source.word(i));
    if (total < 2) return;
    size_t close = source.skipBracket(i + 1, "(", ")");
    if (!source.is(close, "=") || source.is(close + 1, "=")) return;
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
    if (!known || sum != total || semicolon >= source.size()) return;
    static const char* components = "xyzw";
    std::string assignments;
    int at = 0;
    for (const Piece& piece : pieces) {
        std::string target;
        for (size_t t = piece.first; t < piece.end; ++t) target += source.word(t);
        assignments += " " + target + " = tovu_lvalue." + std::string(components + at, size_t(piece.components)) + ";";
        at += piece.components;
    }
    source.insertBefore(i, "{ " + source.word(i) + " tovu_lvalue =");
    source.blank(i, close + 1);
    source.insertAfter(semicolon, assignments + " }");
    skipUntil_ = semicolon + 1;
}

void renameKeywordName(Source& source, size_t i) {
    bool texture = source.is(i, "texture"), sampler = source.is(i, "sampler");
    if (!texture && !sampler) return;
    bool asType = source.isIdentifier(i + 1) || source.is(i + 1, "<");
    if (asType && !(i > 0 && source.is(i - 1, "."))) return;
    source.replace(i, texture ? "textur_" : "sample_");
}

// NOTE: a loop's variable is hoisted when the first use of its name after
// the loop, in the block around it, reads it; a declaration of the name
// there first starts a variable of its own.
void LoopVariables::token(size_t i, size_t block) {
    if (!pending_.empty() && source_.isIdentifier(i)) {
        auto named = pending_.find(source_.view(i));
        if (named != pending_.end()) {
            std::vector<Loop>& loops = named->second;
            bool declared = i > 0 && isScalarOrVectorType(source_.word(i - 1));
            bool member = i > 0 && source_.is(i - 1, ".");
            for (size_t k = 0; k < loops.size() && !member;) {
                if (i < loops[k].end) {
                    ++k;
                    continue;
                }
                if (!declared) hoist(loops[k]);
                loops.erase(loops.begin() + long(k));
            }
            if (loops.empty()) pending_.erase(named);
        }
    }
    if (source_.first(i) != 'f' || !source_.is(i, "for") || block >= source_.size() || !source_.is(i + 1, "(") ||
        !isScalarOrVectorType(source_.word(i + 2)) || !source_.isIdentifier(i + 3) || !source_.is(i + 4, "="))
        return;
    Loop loop{block, statementAfter(source_, i), i + 2};
    if (hoisted_.count(std::make_pair(block, source_.word(i + 3)))) source_.blank(i + 2, i + 3);
    else pending_[source_.view(i + 3)].push_back(loop);
}

void LoopVariables::hoist(const Loop& loop) {
    std::string name = source_.word(loop.type + 1);
    if (hoisted_.insert(std::make_pair(loop.block, name)).second)
        source_.insertAfter(loop.block, " " + source_.word(loop.type) + " " + name + ";");
    source_.blank(loop.type, loop.type + 1);
}

void LoopVariables::blockClosed(size_t block) {
    for (auto named = pending_.begin(); named != pending_.end();) {
        std::vector<Loop>& loops = named->second;
        loops.erase(
            std::remove_if(loops.begin(), loops.end(), [block](const Loop& loop) { return loop.block == block; }),
            loops.end());
        named = loops.empty() ? pending_.erase(named) : std::next(named);
    }
}
