#include "gfx/gl/hlsl_prepass.h"

#include "gfx/gl/hlsl_prepass_rewrites.h"
#include "gfx/gl/hlsl_source_edit.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <set>

namespace {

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
    bool hasInitializer = false;
};

struct Declaration {
    size_t first, end;  // tokens first..end-1, end at the ';'
    bool isStatic = false;
    size_t type;        // token index
    std::vector<Declarator> declarators;
};

class Prepass {
public:
    Prepass(const std::string& text, const std::string& fileName, PrepassContext* context)
        : source_(text), fileName_(fileName), context_(context) {}

    std::string run() {
        std::vector<Declaration> globals;
        for (size_t i = 0; i < source_.size();) i = topLevel(i, &globals);
        typeUntypedSamplers();
        replaceFixedTypes();
        applyMatrixPacking(source_, context_->rowMajorMatrices, fileName_, &context_->messages);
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
            recordPosition(declarator.name);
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

    void recordPosition(size_t name) {
        TextPosition at = source_.position(name);
        context_->globals[source_.word(name)] = PrepassDeclaration{fileName_, at.line, at.column, -1, -1};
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
            i = source_.skipBracket(i, "[", "]");
            declarator->afterArray = i;
        }
        while (source_.is(i, ":")) {
            std::string what = source_.word(i + 1);
            if ((what == "register" || what == "packoffset") && source_.is(i + 2, "(")) {
                size_t end = source_.skipBracket(i + 2, "(", ")");
                if (what == "register") takeFlowControlRegister(i, end, declarator->name);
                i = end;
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
            declarator->hasInitializer = true;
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

    void rewriteGlobal(const Declaration& declaration) {
        if (declaration.isStatic || declaration.declarators.empty()) return;
        readConstWithoutInitializer(declaration);
    }

    // ": register(i3)" or ": register(b1)" (tokens colon..end-1): kept for
    // the register allocation and taken out of the text.
    void takeFlowControlRegister(size_t colon, size_t end, size_t name) {
        std::string reg = lower(source_.word(colon + 3));
        if (reg.size() < 2 || (reg[0] != 'i' && reg[0] != 'b') || !std::isdigit(static_cast<unsigned char>(reg[1])))
            return;
        PrepassDeclaration& declaration = context_->globals[source_.word(name)];
        (reg[0] == 'i' ? declaration.intRegister : declaration.boolRegister) = std::atoi(reg.c_str() + 1);
        source_.blank(colon, end);
    }

    // A global that is const but not static is a constant the program sets,
    // which the shader may not write: without an initializer it reads its
    // register (glslang would make it a zero).
    void readConstWithoutInitializer(const Declaration& declaration) {
        for (const Declarator& declarator : declaration.declarators)
            if (declarator.hasInitializer) return;
        for (size_t i = declaration.first; i < declaration.type; ++i)
            if (source_.is(i, "const")) source_.blank(i, i + 1);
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
    std::string fileName_;
    PrepassContext* context_;
};

}  // namespace

std::string prepassHlsl(const std::string& text, const std::string& fileName, PrepassContext* context) {
    std::string body = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? text.substr(3) : text;
    // NOTE: a NUL byte would end glslang's reading of the string early.
    std::replace(body.begin(), body.end(), '\0', ' ');
    PrepassContext scratch;
    return Prepass(body, fileName, context ? context : &scratch).run();
}
