// SPIR-V of one compiled HLSL entry point to GLSL 330 for the device, with
// what the device needs to feed it: its inputs by HLSL semantic, its samplers
// by register, the size of the flattened float constant array.
#pragma once

#include <string>
#include <vector>

#include "gfx/gl/shader_container.h"

struct GlslInput {
    std::string name;      // the GLSL input variable, named after its semantic
    std::string semantic;  // upper case, with index: "TEXCOORD0", "VPOS", "COLOR0", "POSITION", "PSIZE"
    std::string type;      // GLSL type: "float", "vec2", "vec3", "vec4"
};

struct GlslSampler {
    std::string name;  // the GLSL uniform
    int unit;          // the sampler register sN, which is texture stage N
    int dimension;     // 2 or 3
};

struct GlslShader {
    std::string source;                  // "#version 330" fragment shader
    std::vector<GlslInput> inputs;
    std::vector<GlslSampler> samplers;
    std::string constantArrayName;       // "" when the shader reads no c register
    int constantRegisterCount = 0;       // length of that vec4 array
    std::string outputName;              // the fragment output at location 0
};

// False with a message (one line per problem) when SPIRV-Cross refuses the
// module.
bool translateToGlsl(const ShaderContainerView& shader, GlslShader* out, std::string* message);
