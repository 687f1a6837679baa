#include "bench/frame_gl_floor.h"

#include "bench/frame_window.h"
#include "gfx/gl/device_access.h"
#include "gfx/gl/gl_api.h"
#include "gfx/gl/vertex_program.h"
#include "gfx/shader_code/glsl_translation.h"
#include "gfx/shader_code/shader_container.h"

namespace {

struct FloorProgram {
    GLuint name = 0;
    GLint constants = -1;
    GLsizei constantCount = 0;
};

// Clip-space corners with the texture coordinate Direct3D gives them: v = 0
// at GL's row 0, which is where a target keeps Direct3D's top row.
const float kQuad[4][4] = {{-1, -1, 0, 0}, {1, -1, 1, 0}, {-1, 1, 0, 1}, {1, 1, 1, 1}};
// The same into the window, whose rows GL counts from the bottom: v = 0 at
// the top.
const float kWindowQuad[4][4] = {{-1, 1, 0, 0}, {1, 1, 1, 0}, {-1, -1, 0, 1}, {1, -1, 1, 1}};

const char* swizzleOf(const std::string& type) {
    if (type == "float") return ".x";
    if (type == "vec2") return ".xy";
    if (type == "vec3") return ".xyz";
    return "";
}

// The straight vertex shader a GL program would write for a full-screen
// quad. z = -1 is GL's near plane, where Direct3D's z = 0 lies.
bool vertexShaderFor(const GlslShader& glsl, std::string* source, std::string* why) {
    *source =
        "#version 330\n"
        "layout(location = 0) in vec4 corner;\n";
    std::string body = "    gl_Position = vec4(corner.xy, -1.0, 1.0);\n";
    for (const GlslInput& input : glsl.inputs) {
        if (input.semantic != "TEXCOORD0") {
            *why = "the floor feeds TEXCOORD0 only; the shader reads " + input.semantic;
            return false;
        }
        *source += input.qualifiers + "out " + input.type + " " + input.name + ";\n";
        body += "    " + input.name + " = vec4(corner.zw, 0.0, 1.0)" + swizzleOf(input.type) + ";\n";
    }
    *source += "void main() {\n" + body + "}\n";
    return true;
}

bool linkFloorProgram(const std::vector<DWORD>& code, FloorProgram* out, std::string* why) {
    ShaderContainerView view;
    GlslShader glsl;
    if (!readShaderContainer(code.data(), &view)) {
        *why = "not a shader of our compiler";
        return false;
    }
    if (!translateToGlsl(view, &glsl, why, glslVersionOfCurrentContext())) return false;
    std::string vertexSource;
    if (!vertexShaderFor(glsl, &vertexSource, why)) return false;
    GLuint vertex = compileGlShader(GL_VERTEX_SHADER, vertexSource, why);
    GLuint fragment = vertex ? compileGlShader(GL_FRAGMENT_SHADER, glsl.source, why) : 0;
    bool linked = fragment && linkGlProgram(vertex, fragment, glsl.outputName, why, &out->name);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    if (!linked) return false;
    glUseProgram(out->name);
    for (const GlslSampler& sampler : glsl.samplers)
        glUniform1i(glGetUniformLocation(out->name, sampler.name.c_str()), sampler.unit);
    if (!glsl.constantArrayName.empty()) {
        out->constants = glGetUniformLocation(out->name, glsl.constantArrayName.c_str());
        out->constantCount = glsl.constantRegisterCount;
    }
    return true;
}

GLuint textureNameOf(IDirect3DBaseTexture9* texture) {
    GlTextureInfo info = {};
    return glTextureInfoOf(texture, &info) ? info.name : 0;
}

}  // namespace

struct GlFloor {
    const FrameWorkload* workload = nullptr;
    HWND window = nullptr;
    FloorKind kind = FloorKind::strict;
    FloorProgram scene, final;
    GLuint sceneTexture = 0, noiseTexture = 0, noiseVolume = 0;
    GLuint colorRenderbuffer = 0, depthRenderbuffer = 0;
    GLuint sceneFramebuffer = 0, backFramebuffer = 0;  // 0: the window's
    GLuint samplers[3] = {};
    GLuint vertexArray = 0, vertexBuffer = 0;
    GLuint windowVertexArray = 0, windowVertexBuffer = 0;
};

namespace {

// The device's sampler states of the program: stage 2 mirrors in u and v,
// every other address wraps; only the volume has levels to filter between.
void makeSamplers(GlFloor* floor, DWORD filter) {
    bool linear = filter == D3DTEXF_LINEAR;
    glGenSamplers(3, floor->samplers);
    for (int stage = 0; stage < 3; ++stage) {
        GLuint sampler = floor->samplers[stage];
        GLint wrap = stage == 2 ? GL_MIRRORED_REPEAT : GL_REPEAT;
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrap);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrap);
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, GL_REPEAT);
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
        GLint minify = linear ? (stage == 2 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR) : GL_NEAREST;
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minify);
    }
}

GLuint framebufferOf(GLenum attachmentTarget, GLuint color, GLuint depth) {
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    if (attachmentTarget == GL_RENDERBUFFER)
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    else glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    if (depth) glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    bool complete = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    if (!complete) glDeleteFramebuffers(1, &framebuffer);
    return complete ? framebuffer : 0;
}

GLuint renderbufferOf(GLenum format) {
    GLuint renderbuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, format, GLsizei(kFrameWidth), GLsizei(kFrameHeight));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    return renderbuffer;
}

// A float texture for the scene; for the back-buffer floors, an 8-bit colour
// buffer for the back buffer and one 16-bit depth buffer for both, as the
// device has them.
bool makeTargets(GlFloor* floor) {
    glGenTextures(1, &floor->sceneTexture);
    glBindTexture(GL_TEXTURE_2D, floor->sceneTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, GLsizei(kFrameWidth), GLsizei(kFrameHeight), 0, GL_RGBA, GL_FLOAT,
                 nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (floor->kind == FloorKind::strict) {
        floor->sceneFramebuffer = framebufferOf(GL_TEXTURE_2D, floor->sceneTexture, 0);
        return floor->sceneFramebuffer != 0;
    }
    floor->colorRenderbuffer = renderbufferOf(GL_RGBA8);
    floor->depthRenderbuffer = renderbufferOf(GL_DEPTH_COMPONENT16);
    floor->sceneFramebuffer = framebufferOf(GL_TEXTURE_2D, floor->sceneTexture, floor->depthRenderbuffer);
    floor->backFramebuffer = framebufferOf(GL_RENDERBUFFER, floor->colorRenderbuffer, floor->depthRenderbuffer);
    return floor->sceneFramebuffer && floor->backFramebuffer;
}

void makeQuad(const float (&corners)[4][4], GLuint* vertexArray, GLuint* vertexBuffer) {
    glGenVertexArrays(1, vertexArray);
    glGenBuffers(1, vertexBuffer);
    glBindVertexArray(*vertexArray);
    glBindBuffer(GL_ARRAY_BUFFER, *vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
}

void drawPass(const FloorProgram& program, GLuint framebuffer, GLuint vertexArray, const float (&constants)[64][4]) {
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
    glBindVertexArray(vertexArray);
    glUseProgram(program.name);
    if (program.constants >= 0) glUniform4fv(program.constants, program.constantCount, constants[0]);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

void readTarget(GLuint framebuffer, std::vector<float>* rgba) {
    rgba->assign(size_t(kFrameWidth) * kFrameHeight * 4, 0.0f);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, GLsizei(kFrameWidth), GLsizei(kFrameHeight), GL_RGBA, GL_FLOAT, rgba->data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

}  // namespace

GlFloor* openGlFloor(const FrameWorkload& workload, DWORD filter, FloorKind kind, std::string* why) {
    if (!makeTextureDeviceCurrent(workload.noiseTexture)) {
        *why = "the device's GL context cannot be made current";
        return nullptr;
    }
    GlFloor* floor = new GlFloor();
    floor->workload = &workload;
    floor->window = workload.window;
    floor->kind = kind;
    floor->noiseTexture = textureNameOf(workload.noiseTexture);
    floor->noiseVolume = textureNameOf(workload.noiseVolume);
    bool made = linkFloorProgram(workload.sceneCode, &floor->scene, why) &&
                linkFloorProgram(workload.finalCode, &floor->final, why);
    if (made && !makeTargets(floor)) {
        *why = "the floor's frame buffers are incomplete";
        made = false;
    }
    makeSamplers(floor, filter);
    makeQuad(kQuad, &floor->vertexArray, &floor->vertexBuffer);
    makeQuad(kWindowQuad, &floor->windowVertexArray, &floor->windowVertexBuffer);
    forgetBoundGlState(workload.noiseTexture);
    if (made) return floor;
    closeGlFloor(floor);
    return nullptr;
}

void closeGlFloor(GlFloor* floor) {
    if (!floor) return;
    makeTextureDeviceCurrent(floor->workload->noiseTexture);
    glDeleteProgram(floor->scene.name);
    glDeleteProgram(floor->final.name);
    glDeleteFramebuffers(1, &floor->sceneFramebuffer);
    glDeleteFramebuffers(1, &floor->backFramebuffer);
    glDeleteRenderbuffers(1, &floor->colorRenderbuffer);
    glDeleteRenderbuffers(1, &floor->depthRenderbuffer);
    glDeleteTextures(1, &floor->sceneTexture);
    glDeleteSamplers(3, floor->samplers);
    glDeleteBuffers(1, &floor->vertexBuffer);
    glDeleteVertexArrays(1, &floor->vertexArray);
    glDeleteBuffers(1, &floor->windowVertexBuffer);
    glDeleteVertexArrays(1, &floor->windowVertexArray);
    forgetBoundGlState(floor->workload->noiseTexture);
    delete floor;
}

void enterGlFloor(GlFloor* floor) {
    makeTextureDeviceCurrent(floor->workload->noiseTexture);
    // Direct3D 9's depth test, which the device keeps on over its D16 buffer.
    if (floor->kind == FloorKind::backBufferWithDepthTest) glEnable(GL_DEPTH_TEST);
    else glDisable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, GLsizei(kFrameWidth), GLsizei(kFrameHeight));
    for (GLuint unit = 0; unit < 3; ++unit) glBindSampler(unit, floor->samplers[unit]);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, floor->noiseTexture);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_3D, floor->noiseVolume);
    glActiveTexture(GL_TEXTURE0);
}

void leaveGlFloor(GlFloor* floor) {
    glBindTexture(GL_TEXTURE_2D, 0);
    forgetBoundGlState(floor->workload->noiseTexture);
}

void drawGlFloorFrame(GlFloor* floor, const float (&constants)[64][4]) {
    // Nothing at stage 0 while the scene texture is the target, as the device
    // does it.
    glBindTexture(GL_TEXTURE_2D, 0);
    drawPass(floor->scene, floor->sceneFramebuffer, floor->vertexArray, constants);
    glBindTexture(GL_TEXTURE_2D, floor->sceneTexture);
    if (floor->kind == FloorKind::strict) {
        drawPass(floor->final, 0, floor->windowVertexArray, constants);
        swapCurrentWindow();
        return;
    }
    drawPass(floor->final, floor->backFramebuffer, floor->vertexArray, constants);
    // The back buffer to the window with one flip.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, floor->backFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, GLint(kFrameWidth), GLint(kFrameHeight), 0, GLint(kFrameHeight), GLint(kFrameWidth), 0,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    swapCurrentWindow();
}

void readGlFloorScene(GlFloor* floor, std::vector<float>* scene) { readTarget(floor->sceneFramebuffer, scene); }
