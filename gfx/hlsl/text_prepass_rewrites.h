// The rewrites the pre-pass makes, each on its own (text_prepass.cpp calls
// them in turn on the tokens of one file). Each keeps every line where it
// was.
#pragma once

#include <map>
#include <string>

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
void applyMatrixPacking(Source& source, bool rowMajorByDefault, CompileMessages* messages);

// `texture` and `sampler` as names of variables, parameters and members,
// which Cg-style HLSL of the era used and glslang reads as types: renamed
// to names of the same length (textur_, sample_), so that no column moves.
void renameKeywordNames(Source& source);

// A loop variable read after its for statement: the era's compiler scoped
// `for (int i = 0; ...)` to the block around the loop, glslang to the loop.
// Such a variable is declared at the start of that block instead, and the
// later loops of the block over the same name use it.
void hoistLoopVariables(Source& source);

// `float4(a, b) = ddx(v);`: a constructor of variables on the left of an
// assignment, which writes its components to them in order. It becomes
// one assignment to each, where their sizes are known from their
// declarations or swizzles.
void assignConstructedLvalues(Source& source);

// Texture2D t; ... t.Sample(s, uv): a texture object sampled through a
// sampler, which the newer compiler of the era takes in shader model 3 as
// the sampling intrinsic of the texture's dimension on that sampler
// (tex2D(s, uv); SampleBias, SampleLevel and SampleGrad as tex2Dbias,
// tex2Dlod with the bias or level in w, tex2Dgrad), bound as that sampler.
// Returns the samplers so used, each with the intrinsic that samples it.
std::map<std::string, std::string> sampleTextureObjectsThroughTheirSamplers(Source& source);
