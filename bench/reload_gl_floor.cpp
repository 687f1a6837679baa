#include "bench/reload_gl_floor.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv_cross/spirv_glsl.hpp>

#include <fstream>
#include <sstream>
#include <utility>

#include "gfx/gl/device_access.h"
#include "gfx/gl/gl_api.h"
#include "gfx/hlsl/glslang_setup.h"

namespace {

constexpr UINT kVolumeSize = 64;
constexpr int kVolumeLevels = 7;

bool spirvOf(const std::string& text, const std::string& entry, std::vector<uint32_t>* spirv, std::string* why) {
    glslang::TShader shader(EShLangFragment);
    const char* strings[] = {text.c_str()};
    const int lengths[] = {int(text.size())};
    shader.setStringsWithLengths(strings, lengths, 1);
    setUpHlslShader(shader, entry.c_str());
    glslang::TShader::ForbidIncluder includer;
    glslang::TProgram program;
    program.addShader(&shader);
    if (!shader.parse(GetDefaultResources(), 100, false, kHlslReadMessages, includer) ||
        !program.link(kHlslReadMessages) || !program.mapIO()) {
        *why = entry + ": " + shader.getInfoLog() + program.getInfoLog();
        return false;
    }
    glslang::SpvOptions options;
    options.disableOptimizer = false;
    glslang::GlslangToSpv(*program.getIntermediate(EShLangFragment), *spirv, &options);
    return !spirv->empty();
}

struct FloorInput {
    std::string name, type, semantic;
};

struct FloorGlsl {
    std::string source;
    std::vector<FloorInput> inputs;
    std::vector<std::pair<std::string, int>> samplers;  // name, unit
};

std::string typeName(const spirv_cross::SPIRType& type) {
    return type.vecsize == 1 ? "float" : "vec" + std::to_string(type.vecsize);
}

// GLSL 330 has no locations on varyings and no bindings: they go, and the
// inputs get names that the vertex stage (or the fill) can write.
bool glslOf(const std::vector<uint32_t>& spirv, FloorGlsl* out, std::string* why) {
    try {
        spirv_cross::CompilerGLSL compiler(spirv);
        spirv_cross::CompilerGLSL::Options options;
        options.version = 330;
        options.es = false;
        options.enable_420pack_extension = false;
        compiler.set_common_options(options);
        spirv_cross::ShaderResources resources = compiler.get_shader_resources();
        for (const auto& input : resources.stage_inputs) {
            std::string semantic = compiler.get_decoration_string(input.id, spv::DecorationHlslSemanticGOOGLE);
            FloorInput record{"floor_in" + std::to_string(out->inputs.size()),
                              typeName(compiler.get_type(input.type_id)), semantic};
            compiler.set_name(input.id, record.name);
            compiler.unset_decoration(input.id, spv::DecorationLocation);
            out->inputs.push_back(record);
        }
        for (const auto& sampler : resources.sampled_images) {
            out->samplers.emplace_back(sampler.name, int(compiler.get_decoration(sampler.id, spv::DecorationBinding)));
            compiler.unset_decoration(sampler.id, spv::DecorationBinding);
        }
        for (const auto& block : resources.uniform_buffers) compiler.unset_decoration(block.id, spv::DecorationBinding);
        out->source = compiler.compile();
        return true;
    } catch (const std::exception& error) {
        *why = error.what();
        return false;
    }
}

// Compiles and links the stages into a program; 0 with GL's log in *why.
GLuint linkProgram(const std::vector<std::pair<GLenum, std::string>>& stages, std::string* why) {
    GLuint program = glCreateProgram();
    std::vector<GLuint> shaders;
    for (const auto& stage : stages) {
        GLuint shader = glCreateShader(stage.first);
        const char* text = stage.second.c_str();
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        glAttachShader(program, shader);
        shaders.push_back(shader);
    }
    glLinkProgram(program);
    for (GLuint shader : shaders) glDeleteShader(shader);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked) return program;
    char log[2048] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    *why = std::string("GL link: ") + log;
    glDeleteProgram(program);
    return 0;
}

const char* const kCornerFromVertexId =
    "    gl_Position = vec4(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID >> 1) * 4 - 1), 0.0, 1.0);\n";

// A pixel shader with the vertex stage that writes each of its inputs.
GLuint pixelProgram(const FloorGlsl& glsl, std::string* why) {
    std::string vertex = "#version 330\n";
    std::string body = kCornerFromVertexId;
    for (const FloorInput& input : glsl.inputs) {
        vertex += "out " + input.type + " " + input.name + ";\n";
        body += "    " + input.name + " = " + input.type + "(0.0);\n";
    }
    vertex += "void main() {\n" + body + "}\n";
    GLuint program = linkProgram({{GL_VERTEX_SHADER, vertex}, {GL_FRAGMENT_SHADER, glsl.source}}, why);
    if (!program) return 0;
    glUseProgram(program);
    for (const auto& sampler : glsl.samplers)
        glUniform1i(glGetUniformLocation(program, sampler.first.c_str()), sampler.second);
    glUseProgram(0);
    return program;
}

// The texture shader's POSITION and PSIZE are the fragment's texel centre
// and the level's texel size, exact. Slice k of a level is band k of a 2D
// target one slice wide and all slices high, drawn by instance k: llvmpipe
// shares a draw out by 64 x 64 tiles, so a layered draw into one 64 x 64
// slice after another would keep one thread busy and the others idle.
GLuint fillProgram(const FloorGlsl& glsl, std::string* why) {
    std::string fragment = glsl.source;
    for (const FloorInput& input : glsl.inputs) {
        std::string value = input.semantic == "POSITION"
                                ? "vec4(vec3(gl_FragCoord.x, gl_FragCoord.y - float(floor_slice) * floor_size.y, "
                                  "float(floor_slice) + 0.5) / floor_size, 0.0)"
                            : input.semantic == "PSIZE" ? "vec4(1.0 / floor_size, 0.0)"
                                                        : "vec4(0.0)";
        std::string swizzle = input.type == "float"  ? ".x"
                              : input.type == "vec2" ? ".xy"
                              : input.type == "vec3" ? ".xyz"
                                                     : "";
        std::string declaration = "in " + input.type + " " + input.name + ";";
        size_t at = fragment.find(declaration);
        if (at == std::string::npos) {
            *why = "the texture shader's input " + input.name + " is not declared as expected";
            return 0;
        }
        fragment.replace(at, declaration.size(), "#define " + input.name + " (" + value + swizzle + ")");
    }
    fragment.insert(fragment.find('\n') + 1, "flat in int floor_slice;\nuniform vec3 floor_size;\n");
    const std::string vertex =
        "#version 330\n"
        "uniform vec3 floor_size;\n"
        "flat out int floor_slice;\n"
        "void main() {\n"
        "    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_InstanceID + (gl_VertexID >> 1)) / floor_size.z);\n"
        "    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);\n"
        "    floor_slice = gl_InstanceID;\n"
        "}\n";
    return linkProgram({{GL_VERTEX_SHADER, vertex}, {GL_FRAGMENT_SHADER, fragment}}, why);
}

}  // namespace

struct ReloadFloor {
    IDirect3DBaseTexture9* anchor = nullptr;
    GLuint scene = 0, final = 0, fill = 0;
    GLuint volume = 0;
    // The band target of level 0 (the others use its lower part) and the
    // pixel buffer between it and the volume.
    GLuint bands = 0, framebuffer = 0, pixels = 0, vertexArray = 0;
};

namespace {

void dropPrograms(ReloadFloor* floor) {
    for (GLuint* program : {&floor->scene, &floor->final, &floor->fill}) {
        if (*program) glDeleteProgram(*program);
        *program = 0;
    }
    if (floor->volume) glDeleteTextures(1, &floor->volume);
    floor->volume = 0;
}

bool compileEntry(const std::string& text, const char* entry, FloorGlsl* glsl, std::string* why) {
    std::vector<uint32_t> spirv;
    return spirvOf(text, entry, &spirv, why) && glslOf(spirv, glsl, why);
}

// Each level: its slices drawn into the band target, read into a pixel
// buffer and uploaded from there into the level, texels unchanged.
void fillVolume(ReloadFloor* floor) {
    glGenTextures(1, &floor->volume);
    glBindTexture(GL_TEXTURE_3D, floor->volume);
    for (int level = 0; level < kVolumeLevels; ++level) {
        GLsizei n = GLsizei(kVolumeSize >> level);
        glTexImage3D(GL_TEXTURE_3D, level, GL_R16, n, n, n, 0, GL_RED, GL_UNSIGNED_SHORT, nullptr);
    }
    glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAX_LEVEL, kVolumeLevels - 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindFramebuffer(GL_FRAMEBUFFER, floor->framebuffer);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, floor->pixels);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, floor->pixels);
    glBindVertexArray(floor->vertexArray);
    glUseProgram(floor->fill);
    GLint size = glGetUniformLocation(floor->fill, "floor_size");
    for (int level = 0; level < kVolumeLevels; ++level) {
        GLsizei n = GLsizei(kVolumeSize >> level);
        glViewport(0, 0, n, n * n);
        glUniform3f(size, float(n), float(n), float(n));
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, n);
        glReadPixels(0, 0, n, n * n, GL_RED, GL_UNSIGNED_SHORT, nullptr);
        glTexSubImage3D(GL_TEXTURE_3D, level, 0, 0, 0, n, n, n, GL_RED, GL_UNSIGNED_SHORT, nullptr);
    }
    glUseProgram(0);
    glBindVertexArray(0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindTexture(GL_TEXTURE_3D, 0);
}

}  // namespace

ReloadFloor* openReloadFloor(IDirect3DBaseTexture9* anchor, std::string* why) {
    if (!makeTextureDeviceCurrent(anchor)) {
        *why = "the device's GL context cannot be made current";
        return nullptr;
    }
    glslang::InitializeProcess();
    auto* floor = new ReloadFloor();
    floor->anchor = anchor;
    glGenTextures(1, &floor->bands);
    glBindTexture(GL_TEXTURE_2D, floor->bands);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R16, kVolumeSize, kVolumeSize * kVolumeSize, 0, GL_RED, GL_UNSIGNED_SHORT,
                 nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &floor->framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, floor->framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, floor->bands, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glGenBuffers(1, &floor->pixels);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, floor->pixels);
    glBufferData(GL_PIXEL_PACK_BUFFER, kVolumeSize * kVolumeSize * kVolumeSize * 2, nullptr, GL_STREAM_COPY);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glGenVertexArrays(1, &floor->vertexArray);
    forgetBoundGlState(anchor);
    return floor;
}

void closeReloadFloor(ReloadFloor* floor) {
    if (!floor) return;
    makeTextureDeviceCurrent(floor->anchor);
    dropPrograms(floor);
    glDeleteFramebuffers(1, &floor->framebuffer);
    glDeleteTextures(1, &floor->bands);
    glDeleteBuffers(1, &floor->pixels);
    glDeleteVertexArrays(1, &floor->vertexArray);
    forgetBoundGlState(floor->anchor);
    glslang::FinalizeProcess();
    delete floor;
}

bool reloadGlFloor(ReloadFloor* floor, const std::string& shaderFile, std::string* why) {
    makeTextureDeviceCurrent(floor->anchor);
    dropPrograms(floor);
    std::ifstream file(shaderFile, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    FloorGlsl scene, final, texture;
    bool ok = file && compileEntry(text.str(), "ps_main", &scene, why) &&
              (floor->scene = pixelProgram(scene, why)) != 0 && compileEntry(text.str(), "ps_main_f", &final, why) &&
              (floor->final = pixelProgram(final, why)) != 0 && compileEntry(text.str(), "ts_main", &texture, why) &&
              (floor->fill = fillProgram(texture, why)) != 0;
    if (ok) fillVolume(floor);
    glFinish();
    forgetBoundGlState(floor->anchor);
    if (!file) *why = "cannot read " + shaderFile;
    return ok;
}

bool readFloorVolume(ReloadFloor* floor, std::vector<std::vector<float>>* levels) {
    if (!floor->volume || !makeTextureDeviceCurrent(floor->anchor)) return false;
    levels->assign(kVolumeLevels, {});
    glBindTexture(GL_TEXTURE_3D, floor->volume);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    for (int level = 0; level < kVolumeLevels; ++level) {
        size_t n = kVolumeSize >> level;
        (*levels)[level].resize(n * n * n);
        glGetTexImage(GL_TEXTURE_3D, level, GL_RED, GL_FLOAT, (*levels)[level].data());
    }
    glBindTexture(GL_TEXTURE_3D, 0);
    forgetBoundGlState(floor->anchor);
    return glGetError() == GL_NO_ERROR;
}
