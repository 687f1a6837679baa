// The fragment inputs of a translation, as what runs the shader feeds them
// (internal to glsl_translation.cpp). A pixel shader's inputs are varyings
// that the device's vertex side fills by semantic, one register each, as
// Direct3D 9 feeds input registers: an array input is one register per
// element on consecutive semantics, a matrix one register per column
// (consecutive semantics again), an integer or bool input its float register
// converted; VPOS is the pixel's own position. A texture shader's POSITION
// and PSIZE are computed by the volume fill from the texel it draws.
#pragma once

#include <string>
#include <vector>

#include <spirv_cross/spirv_glsl.hpp>

#include "gfx/shader_code/glsl_translation.h"

// D3D9 treats a semantic without index as index 0, and the SV_ names of
// later compilers as their Direct3D 9 ones: "color" is "COLOR0",
// "SV_Target1" "COLOR1".
std::string canonicalSemantic(std::string semantic);
// "COLOR2" with base "COLOR": true with 2.
bool semanticIndex(const std::string& semantic, const char* base, int* index);
// A semantic that a pixel shader input of Direct3D 9 can have (the vertex
// data usages and VPOS, VFACE), canonical or as written.
bool isPixelInputSemantic(const std::string& semantic);

// An input that the shader does not read as a varying of its own: a
// global of the translation, assigned first thing in main.
struct ComputedInput {
    std::string name;   // the global, which the translation declares as an input
    std::string type;   // its GLSL type
    std::string array;  // "[3]" for an array of three, else ""
    std::string value;  // its value, from varyings, built-ins or the fill's uniforms
};

struct FragmentInputs {
    std::vector<ComputedInput> computed;
};

// Before SPIRV-Cross writes the GLSL: names every input, records in
// out->inputs the varyings that the vertex side must feed, and in *inputs
// what the translation must compute itself.
// *subject: the semantic as written (upper case) that a refusal is about.
bool planFragmentInputs(spirv_cross::CompilerGLSL& compiler, const spirv_cross::ShaderResources& resources,
                        ShaderProfile profile, GlslShader* out, FragmentInputs* inputs, std::string* message,
                        std::string* subject);

// After: declares the varyings in one form, the computed inputs as globals
// that main assigns first, and the fill's own inputs for a texture shader.
bool writeFragmentInputs(const FragmentInputs& inputs, ShaderProfile profile, GlslShader* out, std::string* message);
