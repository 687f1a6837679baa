// SPIR-V of one compiled HLSL entry point to the GLSL that runs it, with what
// the runner needs to feed it: its inputs by HLSL semantic, its samplers by
// register, the size of the flattened float constant array. The profile says
// who runs it: a pixel shader's inputs are varyings that the device's vertex
// side feeds (VPOS excepted, the pixel's own position); a texture shader's
// are computed from what the volume fill's vertex stage passes (flat int
// tovu_slice, flat vec2 tovu_origin) and the uniform vec3 tovu_texel_size.
// The source is the program the device or the fill compiles, as it stands.
#pragma once

#include <string>
#include <vector>

#include "gfx/shader_code/shader_container.h"

// A varying that the vertex side must feed: one register of Direct3D 9.
struct GlslInput {
    std::string name;      // the GLSL input variable, named after its semantic
    std::string semantic;  // upper case, with index: "TEXCOORD0", "VPOS", "COLOR0", "POSITION", "PSIZE"
    std::string type;      // GLSL type: "float", "vec2", "vec3", "vec4"
    // Interpolation and sampling as the fragment shader declares the input,
    // each followed by a space ("noperspective centroid "); the stage that
    // feeds it must declare the same.
    std::string qualifiers;
};

// The input's declaration, exactly as the translation writes it.
std::string glslInputDeclaration(const GlslInput& input);

constexpr int kCubeSampler = 6;

struct GlslSampler {
    std::string name;  // the GLSL uniform
    int unit;          // the sampler register sN, which is texture stage N
    int dimension;     // 2 (a sampler1D is read as a 2D one), 3, or kCubeSampler
};

struct GlslShader {
    std::string source;  // fragment shader, "#version N" first
    std::vector<GlslInput> inputs;
    std::vector<GlslSampler> samplers;
    std::string constantArrayName;  // "" when the shader reads no c register
    int constantRegisterCount = 0;  // length of that vec4 array
    std::string intArrayName;       // ivec4[16] of the i registers, "" when none is read
    std::string boolArrayName;      // uvec4[16] of the b registers (in x), "" when none is read
    std::string outputName;         // the fragment output at location 0
};

// The GLSL a translation is written in is the version of the context that
// compiles it: what HLSL asks of the intrinsics (ldexp, bit counts, half
// packing, sample interpolation, ...) is core GLSL from 4.00 on, and drivers
// that give 3.3 core only are rare. The compile, which has no context, checks
// at the highest version, so that only a context that offers less can refuse
// what compiled, and tovu-compile asks such a driver itself.
constexpr int kLowestGlslVersion = 330;
constexpr int kHighestGlslVersion = 460;

// The GLSL version of a core context of GL major.minor, within the two above.
int glslVersionForGl(int major, int minor);

// False with a message (one line per problem) when the module holds what the
// device cannot feed or SPIRV-Cross refuses it; *subject, where given, then
// names what the refusal is about: the semantic as written (upper case) of
// an input or output, or the name of a global.
bool translateToGlsl(const ShaderContainerView& shader, GlslShader* out, std::string* message, int glslVersion,
                     std::string* subject = nullptr);
