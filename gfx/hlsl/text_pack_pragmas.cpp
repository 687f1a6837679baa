#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "gfx/hlsl/text_prepass_rewrites.h"

namespace {

size_t skipSpaces(const std::string& text, size_t at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    return at;
}

bool takeWord(const std::string& text, size_t* at, const char* word) {
    size_t length = std::strlen(word);
    if (text.compare(*at, length, word) != 0) return false;
    *at = skipSpaces(text, *at + length);
    return true;
}

}  // namespace

bool isMatrixTypeName(const std::string& word) {
    if (word == "matrix") return true;
    static const char* bases[] = {"float", "half", "fixed", "double", "min16float", "min10float",
                                  "int",   "uint", "bool",  "dword",  "min16int",   "min16uint"};
    for (const char* base : bases) {
        size_t length = std::strlen(base);
        if (word.size() != length + 3 || word.compare(0, length, base) != 0) continue;
        char rows = word[length], x = word[length + 1], columns = word[length + 2];
        return rows >= '1' && rows <= '4' && x == 'x' && columns >= '1' && columns <= '4';
    }
    return false;
}

// The pack pragmas among the directives of the text go; where each stood
// is kept.
MatrixPacking::MatrixPacking(Source& source, bool rowMajorByDefault, CompileMessages* messages)
    : source_(source), byDefault_(rowMajorByDefault), messages_(messages) {
    const std::string& text = source.text();
    for (const Directive& directive : source.directives()) {
        size_t at = directive.begin;
        if (!takeWord(text, &at, "#") || !takeWord(text, &at, "pragma") || !takeWord(text, &at, "pack_matrix") ||
            !takeWord(text, &at, "("))
            continue;
        bool row = takeWord(text, &at, "row_major");
        if (!row && !takeWord(text, &at, "column_major")) continue;
        pragmas_.push_back(Pragma{directive.begin, row});
        source.blankText(directive.begin, directive.end);
    }
}

bool MatrixPacking::rowMajorAt(size_t offset) const {
    char latent = latentPackingAt(offset);
    return latent ? latent == 'r' : byDefault_;
}

// 'r' or 'c' for the last pack pragma before offset, 0 before the first.
char MatrixPacking::latentPackingAt(size_t offset) const {
    char latent = 0;
    for (const Pragma& pragma : pragmas_)
        if (pragma.begin < offset) latent = pragma.rowMajor ? 'r' : 'c';
    return latent;
}

// A typedef's own modifier holds wherever it is used; one without a
// modifier packs as the pragma in force where it is used.
void MatrixPacking::declaration(size_t type) {
    std::string word = source_.word(type);
    auto typedefName = typedefs_.find(word);
    char packing = typedefName != typedefs_.end() ? typedefName->second : isMatrixTypeName(word) ? '-' : 0;
    if (packing == '-') packing = rowMajorAt(source_.token(type).begin) ? 'r' : 0;
    if (packing == 'r') source_.insertBefore(type, "row_major ");
    else if (packing == 'c' && rowMajorAt(source_.token(type).begin)) source_.insertBefore(type, "column_major ");
}

// typedef [row_major | column_major] TYPE NAME; glslang keeps no modifier of
// a typedef, so it is written where the name is used. Tests on Windows show
// a typedef without a modifier taking the packing of the pack pragma in
// force where it is declared; before any pragma, a matrix typedef takes the
// packing of each use, but the elements of an array typedef are packed as
// they would be there and then, as the members of a struct are.
size_t MatrixPacking::typedefEnd(size_t i) {
    size_t first = i + 1, type = first;
    while (source_.is(type, "row_major") || source_.is(type, "column_major") || source_.is(type, "const")) ++type;
    size_t name = source_.is(type + 1, "<") ? source_.skipBracket(type + 1, "<", ">") : type + 1;
    char own = 0;
    for (size_t q = first; q < type && !own; ++q)
        own = source_.is(q, "row_major") ? 'r' : source_.is(q, "column_major") ? 'c' : 0;
    auto inherited = typedefs_.find(source_.word(type));
    bool matrix = isMatrixTypeName(source_.word(type)) || inherited != typedefs_.end();
    if (matrix && source_.isIdentifier(name)) {
        if (own && inherited != typedefs_.end() && inherited->second != '-') refuseRepacking(first, type);
        char packing = own ? own : inherited != typedefs_.end() ? inherited->second : '-';
        char latent = latentPackingAt(source_.token(i).begin);
        if (packing == '-' && latent) packing = latent;
        else if (packing == '-' && source_.is(name + 1, "[")) packing = byDefault_ ? 'r' : 'c';
        typedefs_[source_.word(name)] = packing;
    }
    while (name < source_.size() && !source_.is(name, ";")) ++name;
    return std::min(name + 1, source_.size());
}

// Tests on Windows of the era's compiler show a typedef that packs a type
// already packed by its own typedef failing to compile.
void MatrixPacking::refuseRepacking(size_t modifier, size_t type) {
    for (size_t i = modifier; i < type; ++i) {
        if (!source_.is(i, "row_major") && !source_.is(i, "column_major")) continue;
        TextPlace at = source_.place(i);
        messages_->error(at.file, at.line, at.column,
                         "'" + source_.word(type) + "' is packed by its typedef already; '" + source_.word(i) +
                             "' cannot pack it again");
        return;
    }
}
