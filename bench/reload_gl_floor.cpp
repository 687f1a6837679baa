#include "bench/reload_gl_floor.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv_cross/spirv_glsl.hpp>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

#include "bench/frame_window.h"

#include "gfx/gl/device_access.h"
#include "gfx/gl/gl_api.h"
#include "gfx/hlsl/glslang_setup.h"

namespace {

constexpr UINT kVolumeSize = 64;
constexpr int kVolumeLevels = 7;
constexpr GLsizei kSceneWidth = 1280;
constexpr GLsizei kSceneHeight = 1024;

// Adds the time of its life to one stage of the floor's figures.
class StageTime {
public:
    StageTime(ReloadStageTimes* times, ReloadStage stage)
        : times_(times), stage_(stage), start_(std::chrono::steady_clock::now()) {}
    ~StageTime() {
        (*times_)[stage_] +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    ReloadStageTimes* times_;
    ReloadStage stage_;
    std::chrono::steady_clock::time_point start_;
};

bool spirvOf(const std::string& text, const std::string& entry, std::vector<uint32_t>* spirv, ReloadStageTimes* stages,
             std::string* why) {
    StageTime time(stages, ReloadStage::glslang);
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
bool glslOf(const std::vector<uint32_t>& spirv, FloorGlsl* out, ReloadStageTimes* stages, std::string* why) {
    StageTime time(stages, ReloadStage::translation);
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

std::string swizzleFor(const std::string& type) {
    return type == "float" ? ".x" : type == "vec2" ? ".xy" : type == "vec3" ? ".xyz" : "";
}

// A pixel shader with the vertex stage that writes each of its inputs: the
// texture coordinates of the program's quad, (0, 0) at the top-left corner,
// and zero for the rest.
GLuint pixelProgram(const FloorGlsl& glsl, ReloadStageTimes* stages, std::string* why) {
    StageTime time(stages, ReloadStage::glProgram);
    std::string vertex = "#version 330\n";
    std::string body = kCornerFromVertexId;
    for (const FloorInput& input : glsl.inputs) {
        std::string value = input.semantic == "TEXCOORD0" || input.semantic == "TEXCOORD"
                                ? "vec4(gl_Position.x * 0.5 + 0.5, 0.5 - gl_Position.y * 0.5, 0.0, 0.0)"
                                : "vec4(0.0)";
        vertex += "out " + input.type + " " + input.name + ";\n";
        body += "    " + input.name + " = " + value + swizzleFor(input.type) + ";\n";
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
        std::string swizzle = swizzleFor(input.type);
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
    // The first frame's float scene target, and samplers as the program has
    // them at start: no filtering; the noise wraps, the volume mirrors in u
    // and v.
    GLuint sceneTexture = 0, sceneFramebuffer = 0;
    GLuint samplers[3] = {};
};

namespace {

// The device leaves its own switches on (Direct3D's culling, its depth
// test): the floor draws with none of them, and the device sets them again
// once told that others drew.
void switchDeviceStateOff() {
    for (GLenum cap : {GL_BLEND, GL_CULL_FACE, GL_DEPTH_TEST, GL_SCISSOR_TEST, GL_STENCIL_TEST}) glDisable(cap);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

void dropPrograms(ReloadFloor* floor) {
    for (GLuint* program : {&floor->scene, &floor->final, &floor->fill}) {
        if (*program) glDeleteProgram(*program);
        *program = 0;
    }
    if (floor->volume) glDeleteTextures(1, &floor->volume);
    floor->volume = 0;
}

struct FloorEntry {
    const char* name = nullptr;
    FloorGlsl glsl;
    ReloadStageTimes stages;
    std::string why;
    bool compiled = false;
};

void compileEntry(const std::string& text, FloorEntry* entry) {
    std::vector<uint32_t> spirv;
    entry->compiled = spirvOf(text, entry->name, &spirv, &entry->stages, &entry->why) &&
                      glslOf(spirv, &entry->glsl, &entry->stages, &entry->why);
}

// The three entry points to GLSL, in turn or at once; false with the first
// failure's reason.
bool compileEntries(const std::string& text, bool atOnce, FloorEntry (&entries)[3], ReloadStageTimes* stages,
                    std::string* why) {
    if (atOnce) {
        std::thread others[2] = {std::thread(compileEntry, std::cref(text), &entries[1]),
                                 std::thread(compileEntry, std::cref(text), &entries[2])};
        compileEntry(text, &entries[0]);
        for (std::thread& other : others) other.join();
    } else {
        for (FloorEntry& entry : entries) compileEntry(text, &entry);
    }
    for (FloorEntry& entry : entries) stages->add(entry.stages);
    for (FloorEntry& entry : entries) {
        if (!entry.compiled) {
            *why = entry.why;
            return false;
        }
    }
    return true;
}

// Each level: its slices drawn into the band target, read into a pixel
// buffer and uploaded from there into the level, texels unchanged.
void fillVolume(ReloadFloor* floor, ReloadStageTimes* stages) {
    StageTime time(stages, ReloadStage::textureFill);
    switchDeviceStateOff();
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

// The first frame's scene target and the program's samplers at start.
void makeFirstFrameTargets(ReloadFloor* floor) {
    glGenTextures(1, &floor->sceneTexture);
    glBindTexture(GL_TEXTURE_2D, floor->sceneTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, kSceneWidth, kSceneHeight, 0, GL_RGBA, GL_FLOAT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(1, &floor->sceneFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, floor->sceneFramebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, floor->sceneTexture, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glGenSamplers(3, floor->samplers);
    for (GLuint sampler : floor->samplers) {
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, GL_REPEAT);
    }
    glSamplerParameteri(floor->samplers[2], GL_TEXTURE_WRAP_S, GL_MIRRORED_REPEAT);
    glSamplerParameteri(floor->samplers[2], GL_TEXTURE_WRAP_T, GL_MIRRORED_REPEAT);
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
    makeFirstFrameTargets(floor);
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
    glDeleteFramebuffers(1, &floor->sceneFramebuffer);
    glDeleteTextures(1, &floor->sceneTexture);
    glDeleteSamplers(3, floor->samplers);
    forgetBoundGlState(floor->anchor);
    glslang::FinalizeProcess();
    delete floor;
}

bool reloadGlFloor(ReloadFloor* floor, const std::string& shaderFile, bool compilesAtOnce, ReloadStageTimes* stages,
                   std::string* why) {
    makeTextureDeviceCurrent(floor->anchor);
    dropPrograms(floor);
    std::string text;
    {
        StageTime time(stages, ReloadStage::readingFiles);
        std::ifstream file(shaderFile, std::ios::binary);
        std::stringstream read;
        read << file.rdbuf();
        if (!file) {
            *why = "cannot read " + shaderFile;
            return false;
        }
        text = read.str();
    }
    FloorEntry entries[3];
    const char* const names[3] = {"ps_main", "ps_main_f", "ts_main"};
    for (int i = 0; i < 3; ++i) entries[i].name = names[i];
    bool ok = compileEntries(text, compilesAtOnce, entries, stages, why) &&
              (floor->scene = pixelProgram(entries[0].glsl, stages, why)) != 0 &&
              (floor->final = pixelProgram(entries[1].glsl, stages, why)) != 0;
    if (ok) {
        StageTime time(stages, ReloadStage::textureFill);
        ok = (floor->fill = fillProgram(entries[2].glsl, why)) != 0;
    }
    if (ok) fillVolume(floor, stages);
    glFinish();
    forgetBoundGlState(floor->anchor);
    return ok;
}

void drawGlFloorFirstFrame(ReloadFloor* floor, unsigned noiseTexture) {
    makeTextureDeviceCurrent(floor->anchor);
    switchDeviceStateOff();
    glViewport(0, 0, kSceneWidth, kSceneHeight);
    glBindVertexArray(floor->vertexArray);
    for (GLuint unit = 0; unit < 3; ++unit) glBindSampler(unit, floor->samplers[unit]);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, noiseTexture);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_3D, floor->volume);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, floor->sceneFramebuffer);
    glUseProgram(floor->scene);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, floor->sceneTexture);
    glUseProgram(floor->final);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    swapCurrentWindow();
    glFinish();
    glUseProgram(0);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    forgetBoundGlState(floor->anchor);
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
