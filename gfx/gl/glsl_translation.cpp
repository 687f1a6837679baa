#include "gfx/gl/glsl_translation.h"

#include <spirv_cross/spirv_glsl.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

namespace {

using spirv_cross::CompilerGLSL;
using spirv_cross::SPIRType;

// D3D9 treats a semantic without index as index 0, and the SV_ names of
// later compilers as their Direct3D 9 ones; the device feeds inputs by the
// indexed name.
std::string canonicalSemantic(std::string semantic) {
    for (char& c : semantic) c = char(std::toupper(static_cast<unsigned char>(c)));
    static const struct {
        const char* from;
        const char* to;
    } renamed[] = {{"SV_TARGET", "COLOR"}, {"SV_DEPTH", "DEPTH"}, {"SV_POSITION", "VPOS"},
                   {"SV_ISFRONTFACE", "VFACE"}};
    for (const auto& name : renamed) {
        size_t length = std::strlen(name.from);
        if (semantic.compare(0, length, name.from) == 0 &&
            (semantic.size() == length || std::isdigit(static_cast<unsigned char>(semantic[length]))))
            semantic = name.to + semantic.substr(length);
    }
    bool hasIndex = !semantic.empty() && std::isdigit(static_cast<unsigned char>(semantic.back()));
    if (!hasIndex && (semantic == "COLOR" || semantic == "TEXCOORD" || semantic == "DEPTH")) semantic += '0';
    return semantic;
}

// "COLOR2" with base "COLOR": true with 2.
bool semanticIndex(const std::string& semantic, const char* base, int* index) {
    size_t length = std::strlen(base);
    if (semantic.compare(0, length, base) != 0 || semantic.size() == length) return false;
    *index = 0;
    for (size_t i = length; i < semantic.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(semantic[i]))) return false;
        *index = *index * 10 + (semantic[i] - '0');
    }
    return true;
}

std::string glslTypeName(const SPIRType& type) {
    std::string prefix;
    if (type.basetype == SPIRType::Int) prefix = "i";
    else if (type.basetype == SPIRType::UInt) prefix = "u";
    else if (type.basetype == SPIRType::Boolean) prefix = "b";
    if (type.vecsize == 1) {
        static const char* scalars[] = {"float", "int", "uint", "bool"};
        return scalars[prefix.empty() ? 0 : prefix == "i" ? 1 : prefix == "u" ? 2 : 3];
    }
    return prefix + "vec" + std::to_string(type.vecsize);
}

std::string interpolationOf(const CompilerGLSL& compiler, spirv_cross::ID input) {
    std::string qualifiers;
    if (compiler.has_decoration(input, spv::DecorationFlat)) qualifiers += "flat ";
    if (compiler.has_decoration(input, spv::DecorationNoPerspective)) qualifiers += "noperspective ";
    if (compiler.has_decoration(input, spv::DecorationCentroid)) qualifiers += "centroid ";
    if (compiler.has_decoration(input, spv::DecorationSample)) qualifiers += "sample ";
    return qualifiers;
}

bool collectInputs(CompilerGLSL& compiler, const spirv_cross::ShaderResources& resources,
                   GlslShader* out, std::string* message) {
    std::set<std::string> seen;
    for (const auto& input : resources.stage_inputs) {
        std::string semantic =
            compiler.get_decoration_string(input.id, spv::DecorationHlslSemanticGOOGLE);
        if (semantic.empty()) semantic = input.name;
        semantic = canonicalSemantic(semantic);
        if (!seen.insert(semantic).second) {
            *message = "input semantic '" + semantic + "' is used twice";
            return false;
        }
        const SPIRType& type = compiler.get_type(input.type_id);
        if (!type.array.empty() || type.columns > 1 || type.basetype == SPIRType::Struct) {
            *message = "input '" + semantic + "' must be a scalar or vector";
            return false;
        }
        GlslInput record{"in_" + semantic, semantic, glslTypeName(type), interpolationOf(compiler, input.id)};
        compiler.set_name(input.id, record.name);
        compiler.unset_decoration(input.id, spv::DecorationLocation);
        out->inputs.push_back(record);
    }
    return true;
}

bool collectSamplers(CompilerGLSL& compiler, const spirv_cross::ShaderResources& resources,
                     GlslShader* out, std::string* message) {
    if (!resources.separate_images.empty() || !resources.separate_samplers.empty()) {
        *message = "separate texture and sampler objects are not supported; use sampler2D or sampler3D";
        return false;
    }
    for (const auto& sampler : resources.sampled_images) {
        const SPIRType& type = compiler.get_type(sampler.type_id);
        if (!type.array.empty()) {
            *message = "sampler arrays are not supported ('" + sampler.name + "')";
            return false;
        }
        int dimension = type.image.dim == spv::Dim2D ? 2 : type.image.dim == spv::Dim3D ? 3 : 0;
        if (dimension == 0) {
            *message = "sampler '" + sampler.name + "' must be 2D or 3D";
            return false;
        }
        int unit = int(compiler.get_decoration(sampler.id, spv::DecorationBinding));
        std::string name = "sampler_s" + std::to_string(unit);
        for (const GlslSampler& other : out->samplers)
            if (other.name == name) name += "_" + std::to_string(out->samplers.size());
        compiler.set_name(sampler.id, name);
        compiler.unset_decoration(sampler.id, spv::DecorationBinding);
        compiler.unset_decoration(sampler.id, spv::DecorationDescriptorSet);
        out->samplers.push_back(GlslSampler{name, unit, dimension});
    }
    return true;
}

// Floats, vectors and matrices of them, and structs and arrays of those.
bool floatsOnly(const CompilerGLSL& compiler, const SPIRType& type) {
    if (type.basetype == SPIRType::Struct) {
        for (uint32_t member : type.member_types)
            if (!floatsOnly(compiler, compiler.get_type(member))) return false;
        return true;
    }
    return type.basetype == SPIRType::Float;
}

// The globals arrive as one uniform block whose members sit at their c
// register times 16 bytes; flattened, it becomes the vec4 array that mirrors
// the device's float constant registers.
bool flattenConstants(CompilerGLSL& compiler, const spirv_cross::ShaderResources& resources,
                      GlslShader* out, std::string* message) {
    if (resources.uniform_buffers.empty()) return true;
    if (resources.uniform_buffers.size() > 1) {
        *message = "only global float constants are supported, not cbuffer blocks";
        return false;
    }
    const auto& block = resources.uniform_buffers.front();
    const SPIRType& type = compiler.get_type(block.base_type_id);
    for (uint32_t i = 0; i < type.member_types.size(); ++i) {
        if (!floatsOnly(compiler, compiler.get_type(type.member_types[i]))) {
            *message = "constant '" + compiler.get_member_name(type.self, i) +
                       "' is not a float: only float constants can be set (registers c0 and up)";
            return false;
        }
    }
    // NOTE: SPIRV-Cross sizes the flattened array by the last member, but
    // the members keep declaration order while their registers need not
    // ascend; the highest register decides (see fixArrayLength).
    size_t bytes = 0;
    for (uint32_t i = 0; i < type.member_types.size(); ++i) {
        size_t end = compiler.type_struct_member_offset(type, i) +
                     compiler.get_declared_struct_member_size(type, i);
        bytes = std::max(bytes, end);
    }
    out->constantArrayName = "tovu_c";
    out->constantRegisterCount = int((bytes + 15) / 16);
    // NOTE: SPIRV-Cross names a flattened block after its type.
    compiler.set_name(block.id, out->constantArrayName);
    compiler.set_name(block.base_type_id, out->constantArrayName);
    compiler.unset_decoration(block.id, spv::DecorationBinding);
    compiler.unset_decoration(block.id, spv::DecorationDescriptorSet);
    compiler.flatten_buffer_block(block.id);
    return true;
}

// An entry's outputs are its own, whatever else the file declares: COLORn
// (SV_TARGETn) is render target n, DEPTH (SV_DEPTH) the depth. glslang
// numbers the locations of every `out ... : COLOR` parameter it has seen,
// including those of other functions, so its locations are not used.
bool placeOutputs(CompilerGLSL& compiler, const spirv_cross::ShaderResources& resources,
                  GlslShader* out, std::string* message) {
    std::set<int> targets;
    for (const auto& output : resources.stage_outputs) {
        std::string semantic =
            canonicalSemantic(compiler.get_decoration_string(output.id, spv::DecorationHlslSemanticGOOGLE));
        int target = 0;
        if (semantic == "DEPTH0") {
            compiler.unset_decoration(output.id, spv::DecorationLocation);
            compiler.set_decoration(output.id, spv::DecorationBuiltIn, spv::BuiltInFragDepth);
            compiler.set_execution_mode(spv::ExecutionModeDepthReplacing);
            continue;
        }
        if (!semanticIndex(semantic, "COLOR", &target) || target > 3) {
            *message = "output semantic '" + semantic + "' is not a render target (COLOR0 to COLOR3) or DEPTH";
            return false;
        }
        if (!targets.insert(target).second) {
            *message = "output semantic '" + semantic + "' is written twice";
            return false;
        }
        std::string name = "out_color" + std::to_string(target);
        compiler.set_name(output.id, name);
        compiler.set_decoration(output.id, spv::DecorationLocation, uint32_t(target));
        if (target == 0) out->outputName = name;
    }
    return true;
}

bool fixArrayLength(GlslShader* out, std::string* message) {
    if (out->constantArrayName.empty()) return true;
    std::string prefix = "uniform vec4 " + out->constantArrayName + "[";
    size_t at = out->source.find(prefix);
    size_t close = at == std::string::npos ? at : out->source.find("];", at);
    if (close == std::string::npos) {
        *message = "translation to GLSL lost the constant registers";
        return false;
    }
    at += prefix.size();
    out->source.replace(at, close - at, std::to_string(out->constantRegisterCount));
    return true;
}

// Direct3D 9 feeds every input from a float register, interpolated; an
// integer or bool input is that value converted (GLSL cannot even pass a
// bool between stages). Every input is declared here in one form, so that
// what feeds it can find and match it.
bool rewriteInputDeclarations(GlslShader* out, std::string* message) {
    for (GlslInput& input : out->inputs) {
        size_t at = out->source.find(" " + input.name + ";\n");
        size_t lineStart = at == std::string::npos ? 0 : out->source.rfind('\n', at) + 1;
        std::string head = " " + out->source.substr(lineStart, at - lineStart);
        if (at == std::string::npos || head.find(" in ") == std::string::npos) {
            *message = "translation to GLSL lost the input '" + input.semantic + "'";
            return false;
        }
        size_t lineEnd = at + input.name.size() + 2;
        std::string replacement;
        if (input.type.find("vec") != 0 && input.type != "float") {
            std::string converted = input.type;
            input.type = input.type.find("vec") == std::string::npos ? "float" : input.type.substr(1);
            // The flat decoration came with the integer type, not from
            // Direct3D 9, which interpolates every input register.
            size_t flat = input.qualifiers.find("flat ");
            if (flat != std::string::npos) input.qualifiers.erase(flat, 5);
            std::string original = input.name;
            input.name = "tovu_float_" + original;
            replacement = "#define " + original + " " + converted + "(" + input.name + ")\n";
        }
        out->source.replace(lineStart, lineEnd - lineStart, glslInputDeclaration(input) + "\n" + replacement);
    }
    return true;
}

}  // namespace

std::string glslInputDeclaration(const GlslInput& input) {
    return input.qualifiers + "in " + input.type + " " + input.name + ";";
}

int glslVersionForGl(int major, int minor) {
    // GL 3.3 and every 4.x name their GLSL by their own number.
    int version = major * 100 + minor * 10;
    return std::max(kLowestGlslVersion, std::min(kHighestGlslVersion, version));
}

bool translateToGlsl(const ShaderContainerView& shader, GlslShader* out, std::string* message,
                     int glslVersion) {
    *out = GlslShader{};
    message->clear();
    try {
        CompilerGLSL compiler(shader.spirv, shader.wordCount);
        CompilerGLSL::Options options;
        options.version = uint32_t(glslVersion);
        options.es = false;
        options.enable_420pack_extension = false;
        compiler.set_common_options(options);
        spirv_cross::ShaderResources resources = compiler.get_shader_resources();
        if (!collectInputs(compiler, resources, out, message) ||
            !collectSamplers(compiler, resources, out, message) ||
            !flattenConstants(compiler, resources, out, message) ||
            !placeOutputs(compiler, resources, out, message))
            return false;
        out->source = compiler.compile();
        return fixArrayLength(out, message) && rewriteInputDeclarations(out, message);
    } catch (const std::exception& error) {
        *message = std::string("translation to GLSL failed: ") + error.what();
        return false;
    }
}
