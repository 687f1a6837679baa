#include "gfx/shader_code/glsl_translation.h"

#include <spirv_cross/spirv_glsl.hpp>

#include "gfx/common/reload_stages.h"
#include "gfx/shader_code/glsl_inputs.h"
#include "gfx/shader_code/window_rows.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

namespace {

using spirv_cross::CompilerGLSL;

// What a refusal is about, for the compile to point at its declaration;
// `subject` may be null.
void about(std::string* subject, const std::string& name) {
    if (subject) *subject = name;
}
using spirv_cross::SPIRType;

bool collectSamplers(CompilerGLSL& compiler, const spirv_cross::ShaderResources& resources, GlslShader* out,
                     std::string* message, std::string* subject) {
    if (!resources.separate_images.empty() || !resources.separate_samplers.empty()) {
        *message = "separate texture and sampler objects are not supported; use sampler2D or sampler3D";
        return false;
    }
    for (const auto& sampler : resources.sampled_images) {
        const SPIRType& type = compiler.get_type(sampler.type_id);
        if (!type.array.empty()) {
            *message = "sampler arrays are not supported ('" + sampler.name + "')";
            about(subject, sampler.name);
            return false;
        }
        int dimension = type.image.dim == spv::Dim2D     ? 2
                        : type.image.dim == spv::Dim3D   ? 3
                        : type.image.dim == spv::DimCube ? kCubeSampler
                                                         : 0;
        // NOTE: the device binds no cube texture, so a cube sampler reads an
        // empty stage: (0, 0, 0, 1) on GL, the value that public notes on
        // Wine's unbound-sampler test, run on Windows, give for Direct3D 9.
        if (dimension == 0 || type.image.arrayed) {
            *message = "sampler '" + sampler.name + "' must be 1D, 2D, 3D or a cube";
            about(subject, sampler.name);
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
// The register files arrive as uniform blocks: the float constants one
// whose members sit at their c register times 16 bytes, the int and bool
// registers an array each (spirv_register_allocation.h). Flattened, each becomes
// the array that mirrors the device's registers of that file.
bool flattenConstants(CompilerGLSL& compiler, const spirv_cross::ShaderResources& resources, GlslShader* out,
                      std::string* message, std::string* subject) {
    for (const auto& block : resources.uniform_buffers) {
        const SPIRType& type = compiler.get_type(block.base_type_id);
        std::string blockName = compiler.get_name(block.base_type_id);
        std::string* arrayName = blockName == "$Global"          ? &out->constantArrayName
                                 : blockName == "$IntRegisters"  ? &out->intArrayName
                                 : blockName == "$BoolRegisters" ? &out->boolArrayName
                                                                 : nullptr;
        if (!arrayName) {
            *message = "only global constants are supported, not cbuffer blocks ('" + blockName + "')";
            about(subject, blockName);
            return false;
        }
        *arrayName = blockName == "$Global" ? "tovu_c" : blockName == "$IntRegisters" ? "tovu_i" : "tovu_b";
        if (blockName == "$Global") {
            for (uint32_t i = 0; i < type.member_types.size(); ++i) {
                if (!floatsOnly(compiler, compiler.get_type(type.member_types[i]))) {
                    *message = "'" + compiler.get_member_name(type.self, i) +
                               "' holds an int or bool inside a struct, which the float registers cannot hold";
                    about(subject, compiler.get_member_name(type.self, i));
                    return false;
                }
            }
            // NOTE: SPIRV-Cross sizes the flattened array by the last member,
            // but the members keep declaration order while their registers
            // need not ascend; the highest register decides (see
            // fixArrayLength).
            size_t bytes = 0;
            for (uint32_t i = 0; i < type.member_types.size(); ++i) {
                size_t end =
                    compiler.type_struct_member_offset(type, i) + compiler.get_declared_struct_member_size(type, i);
                bytes = std::max(bytes, end);
            }
            out->constantRegisterCount = int((bytes + 15) / 16);
        }
        // NOTE: SPIRV-Cross names a flattened block after its type.
        compiler.set_name(block.id, *arrayName);
        compiler.set_name(block.base_type_id, *arrayName);
        compiler.unset_decoration(block.id, spv::DecorationBinding);
        compiler.unset_decoration(block.id, spv::DecorationDescriptorSet);
        compiler.flatten_buffer_block(block.id);
    }
    return true;
}

// An entry's outputs are its own, whatever else the file declares: COLORn
// (SV_TARGETn) is render target n, DEPTH (SV_DEPTH) the depth. glslang
// numbers the locations of every `out ... : COLOR` parameter it has seen,
// including those of other functions, so its locations are not used.
bool placeOutputs(CompilerGLSL& compiler, const spirv_cross::ShaderResources& resources, GlslShader* out,
                  std::string* message, std::string* subject) {
    std::set<int> targets;
    for (const auto& output : resources.stage_outputs) {
        std::string written = compiler.get_decoration_string(output.id, spv::DecorationHlslSemanticGOOGLE);
        std::string semantic = canonicalSemantic(written);
        for (char& c : written) c = char(std::toupper(static_cast<unsigned char>(c)));
        int target = 0;
        if (semantic == "DEPTH0") {
            compiler.unset_decoration(output.id, spv::DecorationLocation);
            compiler.set_decoration(output.id, spv::DecorationBuiltIn, spv::BuiltInFragDepth);
            compiler.set_execution_mode(spv::ExecutionModeDepthReplacing);
            continue;
        }
        if (!semanticIndex(semantic, "COLOR", &target) || target > 3) {
            *message = "output semantic '" + semantic + "' is not a render target (COLOR0 to COLOR3) or DEPTH";
            about(subject, written);
            return false;
        }
        if (!targets.insert(target).second) {
            *message = "output semantic '" + semantic + "' is written twice";
            about(subject, written);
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

}  // namespace

std::string glslInputDeclaration(const GlslInput& input) {
    return input.qualifiers + "in " + input.type + " " + input.name + ";";
}

int glslVersionForGl(int major, int minor) {
    // GL 3.3 and every 4.x name their GLSL by their own number.
    int version = major * 100 + minor * 10;
    return std::max(kLowestGlslVersion, std::min(kHighestGlslVersion, version));
}

bool translateToGlsl(const ShaderContainerView& shader, GlslShader* out, std::string* message, int glslVersion,
                     std::string* subject) {
    ReloadStageTimer timer(ReloadStage::translation);
    *out = GlslShader{};
    message->clear();
    if (subject) subject->clear();
    try {
        CompilerGLSL compiler(shader.spirv, shader.wordCount);
        CompilerGLSL::Options options;
        options.version = uint32_t(glslVersion);
        options.es = false;
        options.enable_420pack_extension = false;
        compiler.set_common_options(options);
        spirv_cross::ShaderResources resources = compiler.get_shader_resources();
        FragmentInputs inputs;
        if (!planFragmentInputs(compiler, resources, shader.profile, out, &inputs, message, subject) ||
            !collectSamplers(compiler, resources, out, message, subject) ||
            !flattenConstants(compiler, resources, out, message, subject) ||
            !placeOutputs(compiler, resources, out, message, subject))
            return false;
        out->source = compiler.compile();
        if (!fixArrayLength(out, message) || !writeFragmentInputs(inputs, shader.profile, out, message)) return false;
        // The device may draw a pixel shader straight into the window.
        if (shader.profile != ShaderProfile::tx_1_0 && !followWindowRows(&out->source)) {
            *message = "translation to GLSL lost its main function";
            return false;
        }
        return true;
    } catch (const std::exception& error) {
        *message = std::string("translation to GLSL failed: ") + error.what();
        return false;
    }
}
