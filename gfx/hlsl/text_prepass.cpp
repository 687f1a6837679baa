#include "gfx/hlsl/text_prepass.h"

#include "gfx/hlsl/text_edits.h"
#include "gfx/hlsl/text_missing_semicolons.h"
#include "gfx/hlsl/text_prepass_rewrites.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

namespace {

// ---- Types ----------------------------------------------------------------------

bool startsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

std::string upper(std::string text) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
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
        if (shape.size() == 3 && shape[1] == 'x' && shape[0] >= '1' && shape[0] <= '4' && shape[2] >= '1' &&
            shape[2] <= '4') {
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

// The effect framework's objects: states set by a technique's passes,
// shaders compiled for them (fx_2_0's `PixelShader ps = compile ps_2_0
// f();`, arrays of them, asm shaders), shader fragments, views. A compile
// for one entry point takes and ignores them, as it does techniques.
bool isEffectObjectType(const std::string& type) {
    static const char* names[] = {"blendstate",       "depthstencilstate", "rasterizerstate", "vertexshader",
                                  "pixelshader",      "geometryshader",    "hullshader",      "domainshader",
                                  "computeshader",    "stateblock",        "vertexfragment",  "pixelfragment",
                                  "rendertargetview", "depthstencilview"};
    std::string name = lower(type);
    for (const char* known : names)
        if (name == known) return true;
    return false;
}

bool isQualifier(const std::string& word) {
    static const char* words[] = {"static",    "uniform",      "extern",  "const",           "shared",     "volatile",
                                  "row_major", "column_major", "precise", "nointerpolation", "groupshared"};
    for (const char* known : words)
        if (word == known) return true;
    return false;
}

// The value of the constant arithmetic of tokens first..last-1: numbers,
// true and false, + - * / and parentheses.
class ConstantExpression {
public:
    ConstantExpression(const Source& source, size_t first, size_t last) : source_(source), at_(first), last_(last) {}

    bool evaluate(double* value) {
        *value = sum();
        return ok_ && at_ == last_;
    }

private:
    double sum() {
        double value = product();
        while (ok_ && at_ < last_ && (source_.is(at_, "+") || source_.is(at_, "-"))) {
            bool plus = source_.is(at_++, "+");
            double right = product();
            value = plus ? value + right : value - right;
        }
        return value;
    }
    double product() {
        double value = operand();
        while (ok_ && at_ < last_ && (source_.is(at_, "*") || source_.is(at_, "/"))) {
            bool times = source_.is(at_++, "*");
            double right = operand();
            value = times ? value * right : right != 0 ? value / right : (ok_ = false, 0);
        }
        return value;
    }
    double operand() {
        if (at_ >= last_) return ok_ = false, 0;
        if (source_.is(at_, "-")) return ++at_, -operand();
        if (source_.is(at_, "+")) return ++at_, operand();
        if (source_.is(at_, "(")) {
            ++at_;
            double value = sum();
            if (at_ >= last_ || !source_.is(at_, ")")) return ok_ = false, 0;
            ++at_;
            return value;
        }
        std::string word = source_.word(at_++);
        if (word == "true") return 1;
        if (word == "false") return 0;
        char* end = nullptr;
        double value = std::strtod(word.c_str(), &end);
        if (end == word.c_str()) ok_ = false;
        return value;
    }

    const Source& source_;
    size_t at_, last_;
    bool ok_ = true;
};

// ---- Declarations ---------------------------------------------------------------

struct Declarator {
    size_t name;  // token index
    bool hasInitializer = false;
};

struct Declaration {
    size_t first;  // token
    bool isStatic = false;
    size_t type;  // token index
    std::vector<Declarator> declarators;
};

// Where the walk goes on after a top-level statement read at its start: at
// `at`, or, after a function's head, past the body that opens at `at`.
struct Resume {
    size_t at;
    bool afterBlock = false;
};

class Prepass {
public:
    Prepass(const std::string& text, const std::string& fileName, PrepassContext* context)
        : source_(text, fileName, context->preprocessedColumns),
          context_(context),
          packing_(source_, context->rowMajorMatrices, &context->messages),
          loops_(source_),
          lvalues_(source_),
          textures_(source_) {
        if (context->semicolons) semicolons_.reset(new MissingSemicolonCheck(source_, context->semicolons));
        context->warningPragmas = takeWarningPragmas(source_);
    }

    std::string run() {
        for (size_t i = 0; i < source_.size(); ++i) walk(i);
        typeUntypedSamplers();
        for (const Declaration& declaration : globals_) rewriteGlobal(declaration);
        EditedColumns edited;
        std::string text = source_.apply(&edited);
        context_->parsedPlaces = ParsedPlaces(source_.places(), edited);
        return text;
    }

private:
    // The one walk: each token in turn to the check, to the reader of
    // top-level declarations where one begins, and to the rewrites, which
    // pass over what the declarations' reader blanked as effect syntax.
    void walk(size_t i) {
        if (semicolons_) semicolons_->token(i);
        if (i == nextStatement_ && blocks_.empty()) {
            Resume resume = topLevel(i);
            nextStatement_ = resume.afterBlock ? kNone : std::max(resume.at, i + 1);
            bodyOpen_ = resume.afterBlock ? resume.at : kNone;
        }
        while (skipped_ < skips_.size() && skips_[skipped_].second <= i) ++skipped_;
        if (skipped_ < skips_.size() && skips_[skipped_].first <= i) return;
        const char c = source_.first(i);
        if (c == '{' || c == '}') return block(i, c == '{');
        const size_t block = blocks_.empty() ? source_.size() : blocks_.back();
        if (c == ':') return colon(i);
        if (!source_.isIdentifier(i)) return;
        if (c == 'f') replaceFixedType(i);
        if (c == 't' || c == 's') renameKeywordName(source_, i);
        loops_.token(i, block);
        const bool call = source_.is(i + 1, "(");
        if (call && c == 't' && source_.isIdentifier(i + 2)) noteSampling(source_.word(i), source_.word(i + 2));
        if (call && i > 0 && (source_.is(i - 1, ";") || source_.is(i - 1, "{") || source_.is(i - 1, "}")))
            lvalues_.token(i);
        if (source_.isIdentifier(i + 1)) {
            if (c == 'T') textures_.declaration(i, i + 1);
            if (c == 's' || c == 'S') noteUntypedSampler(i);
        } else if (source_.first(i + 1) == '.') {
            textures_.method(i);
        }
    }

    // Blocks the rewrites see: not the effect syntax that was blanked.
    void block(size_t i, bool open) {
        if (open) {
            blocks_.push_back(i);
            return;
        }
        if (blocks_.empty()) return;
        loops_.blockClosed(blocks_.back());
        if (blocks_.back() == bodyOpen_) {  // a function's body: the top level follows
            nextStatement_ = i + 1;
            bodyOpen_ = kNone;
        }
        blocks_.pop_back();
    }

    // Blanked as effect syntax, which no rewrite reads.
    void skip(size_t first, size_t last) {
        source_.blank(first, last);
        if (first < last) skips_.emplace_back(first, last);
    }

    // One top-level statement from token i.
    Resume topLevel(size_t i) {
        std::string word = source_.word(i);
        if (word == "technique" || word == "technique10" || word == "technique11" || word == "Technique" ||
            word == "pass" || word == "fxgroup") {
            size_t end = blockEnd(i);
            skip(i, end);
            return Resume{end};
        }
        if (word == "cbuffer" || word == "tbuffer") return Resume{constantBuffer(i)};
        // fx_5_0's single on a cbuffer means nothing in a shader; tests on
        // Windows show it taken, beside a global of that name too.
        if (word == "single" && (source_.is(i + 1, "cbuffer") || source_.is(i + 1, "tbuffer"))) {
            source_.blank(i, i + 1);
            return Resume{constantBuffer(i + 1)};
        }
        if (word == "struct") return Resume{structure(i)};
        if (word == "typedef") return Resume{packing_.typedefEnd(i)};
        if (word == ";") return Resume{i + 1};
        return declaration(i);
    }

    // Shader models 2 and 3 have one register file of constants: tests on
    // Windows of the era's compiler show the members of a cbuffer placed
    // among the globals as if declared with them. So they are: the block
    // around them goes, each member is a global.
    size_t constantBuffer(size_t i) {
        size_t open = i;
        while (open < source_.size() && !source_.is(open, "{") && !source_.is(open, ";"))
            open = source_.is(open, "<") ? source_.skipBracket(open, "<", ">") : open + 1;  // annotations
        if (!source_.is(open, "{")) return statementEnd(i);
        size_t close = source_.skipBracket(open, "{", "}") - 1;
        skip(i, open + 1);
        // A struct declared with a member is taken as a global one is.
        for (size_t member = open + 1; member < close;)
            member = source_.is(member, "struct") ? std::min(structure(member), close) : declaration(member).at;
        size_t end = source_.is(close + 1, ";") ? close + 2 : close + 1;
        skip(close, end);
        return end;
    }

    // A struct's members are declarations as the top level's, for their
    // matrix packing; the struct binds nothing of its own.
    size_t structure(size_t i) {
        size_t open = i;
        while (open < source_.size() && !source_.is(open, "{") && !source_.is(open, ";")) ++open;
        if (!source_.is(open, "{")) return statementEnd(i);
        size_t close = source_.skipBracket(open, "{", "}") - 1;
        for (size_t member = open + 1; member < close;) member = memberEnd(member, close);
        return statementEnd(close);
    }

    size_t memberEnd(size_t i, size_t close) {
        if (source_.is(i, "struct")) return std::min(statementEnd(i), close);
        size_t type = i;
        bool packed = false;
        while (isQualifier(source_.word(type)) || isInterpolationModifier(type)) {
            packed = packed || source_.is(type, "row_major") || source_.is(type, "column_major");
            ++type;
        }
        if (source_.isIdentifier(type) && !packed) packing_.declaration(type);
        size_t end = type;
        while (end < close && !source_.is(end, ";")) ++end;
        return end + 1;
    }

    bool isInterpolationModifier(size_t i) const {
        return source_.is(i, "linear") || source_.is(i, "centroid") || source_.is(i, "noperspective") ||
               source_.is(i, "sample");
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

    Resume declaration(size_t i) {
        Declaration declaration;
        declaration.first = i;
        bool packed = false;
        while (isQualifier(source_.word(i))) {
            if (source_.is(i, "static")) declaration.isStatic = true;
            packed = packed || source_.is(i, "row_major") || source_.is(i, "column_major");
            ++i;
        }
        if (!source_.isIdentifier(i)) return Resume{i + 1};
        declaration.type = i++;
        if (source_.is(i, "<")) i = source_.skipBracket(i, "<", ">");  // vector<float, 4>
        const std::string type = source_.word(declaration.type);
        if (isTextureType(type) || isEffectObjectType(type)) {
            if (source_.isIdentifier(i)) textures_.declaration(declaration.type, i);  // its methods sample
            size_t end = effectObjectEnd(i);
            skip(declaration.first, end);
            return Resume{end};
        }
        if (!packed && !(source_.isIdentifier(i) && source_.is(i + 1, "("))) packing_.declaration(declaration.type);
        while (source_.isIdentifier(i)) {
            Declarator declarator;
            declarator.name = i++;
            recordPosition(declarator.name);
            if (source_.is(i, "(")) {
                // NOTE: glslang crashes on a const return type, which the
                // era's compiler took and ignored.
                for (size_t q = declaration.first; q < declaration.type; ++q)
                    if (source_.is(q, "const")) source_.blank(q, q + 1);
                return functionHead(i);
            }
            i = declaratorRest(i, &declarator);
            declaration.declarators.push_back(declarator);
            if (!source_.is(i, ",")) break;
            ++i;
        }
        size_t end = statementEnd(i);
        globals_.push_back(declaration);
        return Resume{end};
    }

    // The token after the ';' that ends the declaration of a texture or an
    // effect object, past annotations, state blocks and initializers.
    size_t effectObjectEnd(size_t i) const {
        while (i < source_.size() && !source_.is(i, ";")) {
            if (source_.is(i, "<")) i = source_.skipBracket(i, "<", ">");
            else if (source_.is(i, "{")) i = source_.skipBracket(i, "{", "}");
            else if (source_.is(i, "(")) i = source_.skipBracket(i, "(", ")");
            else ++i;
        }
        return std::min(i + 1, source_.size());
    }

    void recordPosition(size_t name) {
        TextPlace at = source_.place(name);
        PrepassDeclaration& declaration = context_->globals[source_.word(name)];
        declaration.file = at.file;
        declaration.line = at.line;
        declaration.column = at.column;
    }

    // A function's parameters and semantic: the walk goes on into its body.
    Resume functionHead(size_t i) const {
        i = source_.skipBracket(i, "(", ")");
        while (i < source_.size() && !source_.is(i, "{") && !source_.is(i, ";")) ++i;
        if (i >= source_.size() || source_.is(i, ";")) return Resume{i + 1};
        return Resume{i, true};
    }

    // After a declarator's name: arrays, semantics, registers, annotations,
    // initializer; stops at the ',' or ';' that ends it.
    size_t declaratorRest(size_t i, Declarator* declarator) {
        while (source_.is(i, "[")) i = source_.skipBracket(i, "[", "]");
        while (source_.is(i, ":")) {
            std::string what = source_.word(i + 1);
            if ((what == "register" || what == "packoffset") && source_.is(i + 2, "(")) {
                size_t end = source_.skipBracket(i + 2, "(", ")");
                if (what == "register") readRegister(i, end, declarator->name);
                // A member's place in its cbuffer: its register, where
                // every constant starts one.
                if (what == "packoffset") {
                    source_.blank(i + 2, end);
                    source_.replace(i + 1, "register(" + source_.word(i + 3) + ")");
                }
                i = end;
            } else {
                i += 2;
            }
        }
        if (source_.is(i, "<")) {  // effect annotations
            size_t end = source_.skipBracket(i, "<", ">");
            skip(i, end);
            i = end;
        }
        // `sampler S : register(s0) { Filter = LINEAR; }`: the effect
        // framework's state block without `= sampler_state`, which the
        // era's compiler takes as one (its constant table tests on Windows
        // declare samplers so). tovu binds by register.
        if (source_.is(i, "{")) {
            size_t end = source_.skipBracket(i, "{", "}");
            skip(i, end);
            i = end;
        }
        if (source_.is(i, "=")) {
            declarator->hasInitializer = true;
            if (source_.is(i + 1, "sampler_state")) {
                size_t end = source_.skipBracket(i + 1, "{", "}");
                skip(i, end);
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

    // ": register(c3)", ": register(ps, s1)" (tokens colon..end-1). A
    // register for another stage's profile is not this shader's; i and b
    // registers are kept for the register allocation and taken out of the
    // text, since glslang ignores the one and reads the other as a binding;
    // c and s stay for glslang, which keeps them; t and u (later shader
    // models' files) bind nothing here; any other letter is refused, as the
    // era's compiler refused it.
    void readRegister(size_t colon, size_t end, size_t name) {
        size_t reg = colon + 3;
        if (source_.is(colon + 4, ",")) {
            std::string profile = lower(source_.word(reg));
            if (profile != "ps" && profile != "ps_2_0" && profile != "ps_3_0" && profile != "tx_1_0") {
                source_.blank(colon, end);
                return;
            }
            source_.blank(reg, reg + 2);
            reg += 2;
        }
        std::string text = lower(source_.word(reg));
        int number = 0;
        bool numbered = registerNumber(reg, end - 1, &number);
        if (!numbered || std::string("bcistu").find(text[0]) == std::string::npos) {
            TextPlace at = source_.place(reg);
            context_->messages.error(at.file, at.line, at.column, MessageCode::invalidRegister,
                                     "invalid register '" + source_.word(reg) +
                                         "': a register is b, c, i or s and its number, as in register(c0)");
            source_.blank(colon, end);
            return;
        }
        if (text[0] == 't' || text[0] == 'u') {
            source_.blank(colon, end);
        } else if (text[0] == 'i' || text[0] == 'b') {
            PrepassDeclaration& declaration = context_->globals[source_.word(name)];
            (text[0] == 'i' ? declaration.intRegister : declaration.boolRegister) = number;
            source_.blank(colon, end);
        } else if (text[0] == 'c') {
            // glslang reads only a letter and its digits.
            source_.replace(reg, "c" + std::to_string(number));
            if (reg + 1 < end - 1) source_.blank(reg + 1, end - 1);
        }
    }

    // The number of the register named from token `reg` to the ')' at
    // `close`: its digits, 0 without any, a bracket's constant added. Tests
    // on Windows show register(c), register(c[1 + 1 * 2 * 0]),
    // register(c0[0.6 + 0.6]), register(c0[true + false * true]),
    // register(c2[-1]) and register(c1manymanyletters) taken for c0, c1, c1,
    // c1, c1 and c1, and register(banana) refused. False when it names none.
    bool registerNumber(size_t reg, size_t close, int* number) const {
        std::string text = source_.word(reg);
        size_t digits = 1;
        while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
        if (digits == 1 && text.size() > 1) return false;  // letters after the file's, no number
        // A number past every register file stands for itself as one that
        // fits none, however many digits or however large a bracket it has:
        // the allocation then refuses it as it refuses register(c224).
        constexpr double kPastEveryRegister = 1 << 24;
        double sum = 0;
        for (size_t d = 1; d < digits; ++d) sum = std::min(sum * 10 + (text[d] - '0'), kPastEveryRegister);
        size_t at = reg + 1;
        if (at != close) {
            if (!source_.is(at, "[") || source_.skipBracket(at, "[", "]") != close) return false;
            ConstantExpression offset(source_, at + 1, close - 1);
            double value = 0;
            if (!offset.evaluate(&value) || std::isnan(value)) return false;
            sum += std::trunc(value);
        }
        if (sum < 0) return false;
        *number = int(std::min(sum, kPastEveryRegister));
        return true;
    }

    // Sampler registers named anywhere, parameters of the entry included
    // (glslang keeps none for those), and Cg's `sampler2D s : TEXUNIT1`,
    // which HLSL of the era took for register(s1).
    void colon(size_t i) {
        if (i == 0 || i + 1 >= source_.size() || !source_.isIdentifier(i - 1)) return;
        std::string text = source_.word(i + 1), reg;
        if (source_.isIdentifier(i + 1)) text = withoutCentroid(i + 1, text);
        if (source_.isIdentifier(i + 1) && !context_->semantics.count(upper(text))) {
            TextPlace at = source_.place(i + 1);
            context_->semantics[upper(text)] = PrepassDeclaration{at.file, at.line, at.column};
        }
        if (text.size() > 7 && lower(text.substr(0, 7)) == "texunit") {
            reg = "s" + text.substr(7);
        } else if (text == "register" && source_.is(i + 2, "(") && source_.is(i + 4, ")")) {
            reg = lower(source_.word(i + 3));
        }
        if (reg.size() < 2 || reg[0] != 's' || !std::all_of(reg.begin() + 1, reg.end(), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c)) != 0;
            }))
            return;
        context_->globals[source_.word(i - 1)].samplerRegister = std::atoi(reg.c_str() + 1);
        if (text != "register") source_.replace(i + 1, "register(" + reg + ")");
    }

    // TEXCOORD0_centroid: the _centroid modifier of an input semantic
    // (documented with the instruction modifiers of ps_2_0 and later), which
    // clamps interpolation to the primitive where a multisampled pixel's
    // centre is not covered. Nothing here draws multisampled, so centroid
    // and centre are one: the semantic stays, the modifier goes, its
    // columns kept.
    std::string withoutCentroid(size_t i, const std::string& semantic) {
        static const std::string modifier = "_centroid";
        if (semantic.size() <= modifier.size() || lower(semantic.substr(semantic.size() - modifier.size())) != modifier)
            return semantic;
        std::string base = semantic.substr(0, semantic.size() - modifier.size());
        source_.replace(i, base + std::string(modifier.size(), ' '));
        return base;
    }

    // A global that is const but not static is a constant the program sets,
    // which the shader may not write: without an initializer it reads its
    // register (glslang would make it a zero).
    // A const named twice is left for the compile to refuse.
    void readConstWithoutInitializer(const Declaration& declaration) {
        for (const Declarator& declarator : declaration.declarators)
            if (declarator.hasInitializer) return;
        std::vector<size_t> consts;
        for (size_t i = declaration.first; i < declaration.type; ++i)
            if (source_.is(i, "const")) consts.push_back(i);
        if (consts.size() == 1) source_.blank(consts[0], consts[0] + 1);
    }

    // NOTE: glslang types an untyped sampler 2D whatever reads it; an author
    // of the era wrote `sampler s; tex3D(s, p)` and meant the volume. Each
    // declaration is typed once the walk has seen every use, the samplers
    // that texture objects sample through with theirs.
    void typeUntypedSamplers() {
        for (const auto& sampled : textures_.samplers()) noteSampling(sampled.second, sampled.first);
        for (size_t i : untypedSamplers_) {
            std::string name = source_.word(i + 1);
            if (volumes_.count(name)) source_.replace(i, "sampler3D");
            else if (lines_.count(name)) source_.replace(i, "sampler1D");
            else if (cubes_.count(name)) source_.replace(i, "samplerCUBE");
            else source_.replace(i, "sampler2D");
        }
    }

    void noteSampling(const std::string& intrinsic, const std::string& sampler) {
        if (startsWith(intrinsic, "tex1D")) lines_.insert(sampler);
        if (startsWith(intrinsic, "tex3D")) volumes_.insert(sampler);
        if (startsWith(intrinsic, "texCUBE")) cubes_.insert(sampler);
    }

    // `sampler s`, or `SamplerState s`, the newer syntax's name of the same
    // untyped sampler.
    void noteUntypedSampler(size_t i) {
        if (source_.is(i, "sampler") || source_.is(i, "SamplerState")) untypedSamplers_.push_back(i);
    }

    void replaceFixedType(size_t i) {
        std::string_view word = source_.view(i);
        if (word.compare(0, 5, "fixed") != 0) return;
        std::string half = "half" + std::string(word.substr(5));
        int rows, columns;
        if (floatShape(half, &rows, &columns)) source_.replace(i, half);
    }

    static constexpr size_t kNone = size_t(-1);

    Source source_;
    PrepassContext* context_;
    MatrixPacking packing_;
    LoopVariables loops_;
    ConstructedLvalues lvalues_;
    TextureMethods textures_;
    std::unique_ptr<MissingSemicolonCheck> semicolons_;
    std::vector<Declaration> globals_;
    size_t nextStatement_ = 0;    // where the next top-level statement starts; kNone inside a function's body
    size_t bodyOpen_ = kNone;     // the '{' of that body
    std::vector<size_t> blocks_;  // the '{' of each block around the token
    std::vector<std::pair<size_t, size_t>> skips_;   // tokens blanked as effect syntax, in order
    size_t skipped_ = 0;                             // the first of them not yet passed
    std::vector<size_t> untypedSamplers_;            // the type tokens of `sampler s`
    std::set<std::string> lines_, volumes_, cubes_;  // the samplers that tex1D, tex3D, texCUBE read
};

}  // namespace

std::string prepassHlsl(const std::string& text, const std::string& fileName, PrepassContext* context) {
    std::string body = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? text.substr(3) : text;
    // NOTE: a NUL byte would end glslang's reading of the string early.
    std::replace(body.begin(), body.end(), '\0', ' ');
    PrepassContext scratch;
    return Prepass(body, fileName, context ? context : &scratch).run();
}
