// The rewrites the pre-pass makes, each a handler of its one walk over the
// tokens of the text (text_prepass.cpp): the walk hands them the tokens in
// order, and the reader of declarations calls the matrix packing. Each
// keeps every line where it was.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "gfx/hlsl/messages.h"
#include "gfx/hlsl/text_edits.h"

// "float4x3", "matrix", "half2x2", "int3x3": a matrix type of HLSL.
bool isMatrixTypeName(const std::string& word);

// #pragma pack_matrix(row_major | column_major) and the compile flags
// decide how a matrix declared without row_major or column_major reads its
// registers. glslang keeps one packing for the whole file (the first pragma
// it saw) and none of a typedef's, so each global and struct member gets
// the modifier in force where it is declared (its typedef's, or the
// pragma's), and the pragmas go.
class MatrixPacking {
public:
    MatrixPacking(Source& source, bool rowMajorByDefault, CompileMessages* messages);

    // A declaration at the top level or in a struct or cbuffer body, not of
    // a function, its type at token `type`, without row_major or
    // column_major of its own.
    void declaration(size_t type);
    // A typedef from token i; returns the token after its ';'.
    size_t typedefEnd(size_t i);

private:
    struct Pragma {
        size_t begin;  // in the text
        bool rowMajor;
    };

    bool rowMajorAt(size_t offset) const;
    char latentPackingAt(size_t offset) const;
    void refuseRepacking(size_t modifier, size_t type);

    Source& source_;
    std::vector<Pragma> pragmas_;
    bool byDefault_;
    CompileMessages* messages_;
    std::map<std::string, char> typedefs_;  // name: 'r', 'c', or '-' for neither
};

// `texture` and `sampler` as the name of a variable, a parameter or a
// member at token i, which Cg-style HLSL of the era used and glslang reads
// as types: renamed to names of the same length (textur_, sample_), so that
// no column moves.
void renameKeywordName(Source& source, size_t i);

// A loop variable read after its for statement: the era's compiler scoped
// `for (int i = 0; ...)` to the block around the loop, glslang to the loop.
// Such a variable is declared at the start of that block instead, and the
// later loops of the block over the same name use it.
class LoopVariables {
public:
    explicit LoopVariables(Source& source) : source_(source) {}

    // Token i, which the block whose '{' is token `block` holds.
    void token(size_t i, size_t block);
    void blockClosed(size_t block);

private:
    struct Loop {
        size_t block, end;  // the '{' around it, the token after it
        size_t type;        // the variable's type, whose name follows
    };

    void hoist(const Loop& loop);

    Source& source_;
    std::unordered_map<std::string_view, std::vector<Loop>> pending_;  // by name: read after the loop?
    std::set<std::pair<size_t, std::string>> hoisted_;                 // (block, name): each is hoisted once
};

// `float4(a, b) = ddx(v);`: a constructor of variables on the left of an
// assignment, which writes its components to them in order. It becomes
// one assignment to each, where their sizes are known from their
// declarations or swizzles. Given each token that starts a statement and
// that a '(' follows.
class ConstructedLvalues {
public:
    explicit ConstructedLvalues(Source& source) : source_(source) {}
    void token(size_t i);

private:
    Source& source_;
    size_t skipUntil_ = 0;  // the token after a statement rewritten
};

// Texture2D t; ... t.Sample(s, uv): a texture object sampled through a
// sampler, which the newer compiler of the era takes in shader model 3 as
// the sampling intrinsic of the texture's dimension on that sampler
// (tex2D(s, uv); SampleBias, SampleLevel and SampleGrad as tex2Dbias,
// tex2Dlod with the bias or level in w, tex2Dgrad), bound as that sampler.
class TextureMethods {
public:
    explicit TextureMethods(Source& source) : source_(source) {}

    // Given the type and the name of each declaration (Texture2D t,
    // Texture2D<float4> t), and each identifier that a '.' follows (a
    // method's object).
    void declaration(size_t type, size_t name);
    void method(size_t object);
    // The samplers so used, each with the intrinsic that samples it.
    const std::map<std::string, std::string>& samplers() const { return samplers_; }

private:
    Source& source_;
    std::map<std::string, std::string> textures_;  // name, intrinsic
    std::map<std::string, std::string> samplers_;  // name, intrinsic it is sampled by
};
