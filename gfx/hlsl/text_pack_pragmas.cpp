#include <cstring>
#include <map>
#include <vector>

#include "gfx/hlsl/text_prepass_rewrites.h"

namespace {

struct PackPragma {
    size_t begin, end;  // the directive, its line end excluded
    bool rowMajor;
};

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

// The pack pragmas among the directives of the text.
std::vector<PackPragma> packPragmas(const Source& source) {
    const std::string& text = source.text();
    std::vector<PackPragma> pragmas;
    for (const Directive& directive : source.directives()) {
        size_t at = directive.begin;
        if (takeWord(text, &at, "#") && takeWord(text, &at, "pragma") && takeWord(text, &at, "pack_matrix") &&
            takeWord(text, &at, "(")) {
            if (takeWord(text, &at, "row_major")) pragmas.push_back(PackPragma{directive.begin, directive.end, true});
            else if (takeWord(text, &at, "column_major"))
                pragmas.push_back(PackPragma{directive.begin, directive.end, false});
        }
    }
    return pragmas;
}

class PackingWalk {
public:
    PackingWalk(Source& source, const std::vector<PackPragma>& pragmas, bool byDefault, CompileMessages* messages)
        : source_(source), pragmas_(pragmas), byDefault_(byDefault), messages_(messages) {}

    // Declarations are at the top level and in struct and cbuffer bodies;
    // function bodies, parameter lists and initializers are passed over.
    void run() {
        size_t statement = 0;
        for (size_t i = 0; i < source_.size(); ++i) {
            if (source_.is(i, "{")) {
                if (!opensStructBody(statement, i)) i = source_.skipBracket(i, "{", "}") - 1;
                statement = i + 1;
            } else if (source_.is(i, "}") || source_.is(i, ";")) {
                statement = i + 1;
            } else if (source_.is(i, "(")) {
                i = source_.skipBracket(i, "(", ")") - 1;
            } else if (source_.is(i, "=")) {
                i = initializerEnd(i) - 1;
            } else if (source_.is(i, "typedef")) {
                i = typedefEnd(i) - 1;
                statement = i + 1;
            } else if (!isFunction(i) && modifierAt(statement, i) == 0) {
                char packing = packingOfType(i);
                if (packing == 'r') source_.insertBefore(i, "row_major ");
                else if (packing == 'c' && rowMajorAt(source_.token(i).begin)) source_.insertBefore(i, "column_major ");
            }
        }
    }

private:
    bool rowMajorAt(size_t offset) const {
        char latent = latentPackingAt(offset);
        return latent ? latent == 'r' : byDefault_;
    }

    // 'r' or 'c' for the last pack pragma before offset, 0 before the first.
    char latentPackingAt(size_t offset) const {
        char latent = 0;
        for (const PackPragma& pragma : pragmas_)
            if (pragma.begin < offset) latent = pragma.rowMajor ? 'r' : 'c';
        return latent;
    }

    bool opensStructBody(size_t statement, size_t brace) const {
        for (size_t i = statement; i < brace; ++i)
            if (source_.is(i, "struct") || source_.is(i, "cbuffer") || source_.is(i, "tbuffer")) return true;
        return false;
    }

    // 'r' or 'c' for the row_major or column_major before the type, else 0.
    char modifierAt(size_t statement, size_t type) const {
        for (size_t i = statement; i < type; ++i) {
            if (source_.is(i, "row_major")) return 'r';
            if (source_.is(i, "column_major")) return 'c';
        }
        return 0;
    }

    // How a declaration of this type is packed: 'r' or 'c', 0 when the
    // token is no matrix type. A typedef's own modifier holds wherever it is
    // used; one without a modifier packs as the pragma in force where it is
    // used.
    char packingOfType(size_t type) const {
        std::string word = source_.word(type);
        auto typedefName = typedefs_.find(word);
        char packing = typedefName != typedefs_.end() ? typedefName->second : isMatrixTypeName(word) ? '-' : 0;
        if (packing == '-') packing = rowMajorAt(source_.token(type).begin) ? 'r' : 0;
        return packing;
    }

    // typedef [row_major | column_major] TYPE NAME; glslang keeps no
    // modifier of a typedef, so it is written where the name is used.
    // Tests on Windows show a typedef without a modifier taking the packing
    // of the pack pragma in force where it is declared; before any pragma,
    // a matrix typedef takes the packing of each use, but the elements of
    // an array typedef are packed as they would be there and then, as the
    // members of a struct are.
    size_t typedefEnd(size_t i) {
        size_t first = i + 1, type = first;
        while (source_.is(type, "row_major") || source_.is(type, "column_major") || source_.is(type, "const")) ++type;
        size_t name = source_.is(type + 1, "<") ? source_.skipBracket(type + 1, "<", ">") : type + 1;
        char own = modifierAt(first, type);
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
        return name + 1;
    }

    // Tests on Windows of the era's compiler show a typedef that packs a
    // type already packed by its own typedef failing to compile.
    void refuseRepacking(size_t modifier, size_t type) {
        for (size_t i = modifier; i < type; ++i) {
            if (!source_.is(i, "row_major") && !source_.is(i, "column_major")) continue;
            TextPlace at = source_.place(i);
            messages_->error(at.file, at.line, at.column,
                             "'" + source_.word(type) + "' is packed by its typedef already; '" + source_.word(i) +
                                 "' cannot pack it again");
            return;
        }
    }

    // float4x4 name( ... is a function's return type.
    bool isFunction(size_t type) const {
        size_t next = source_.is(type + 1, "<") ? source_.skipBracket(type + 1, "<", ">") : type + 1;
        return source_.isIdentifier(next) && source_.is(next + 1, "(");
    }

    size_t initializerEnd(size_t i) const {
        for (++i; i < source_.size() && !source_.is(i, ",") && !source_.is(i, ";"); ++i) {
            if (source_.is(i, "{")) i = source_.skipBracket(i, "{", "}") - 1;
            else if (source_.is(i, "(")) i = source_.skipBracket(i, "(", ")") - 1;
        }
        return i;
    }

    Source& source_;
    const std::vector<PackPragma>& pragmas_;
    bool byDefault_;
    CompileMessages* messages_;
    std::map<std::string, char> typedefs_;  // name: 'r', 'c', or '-' for neither
};

}  // namespace

bool isMatrixTypeName(const std::string& word) {
    if (word == "matrix") return true;
    static const char* bases[] = {"float", "half", "double", "min16float", "min10float", "int",
                                  "uint",  "bool", "dword",  "min16int",   "min16uint"};
    for (const char* base : bases) {
        size_t length = std::strlen(base);
        if (word.size() != length + 3 || word.compare(0, length, base) != 0) continue;
        char rows = word[length], x = word[length + 1], columns = word[length + 2];
        return rows >= '1' && rows <= '4' && x == 'x' && columns >= '1' && columns <= '4';
    }
    return false;
}

void applyMatrixPacking(Source& source, bool rowMajorByDefault, CompileMessages* messages) {
    std::vector<PackPragma> pragmas = packPragmas(source);
    for (const PackPragma& pragma : pragmas) source.blankText(pragma.begin, pragma.end);
    PackingWalk(source, pragmas, rowMajorByDefault, messages).run();
}
