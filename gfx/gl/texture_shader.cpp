// D3DXCreateTextureShader and D3DXFillVolumeTextureTX: the texture shader
// runs on the GPU, one layered draw per level, a geometry shader choosing
// the slice. (Measured on llvmpipe: a draw per slice costs about four times
// as much for the same texels.)
#include <atomic>
#include <string>
#include <vector>

#include "gfx/d3dx9.h"
#include "gfx/gl/d3dx_buffer.h"
#include "gfx/gl/device_access.h"
#include "gfx/gl/glsl_translation.h"
#include "gfx/gl/live_counts.h"
#include "gfx/gl/shader_container.h"

namespace {

class TextureShader final : public ID3DXTextureShader {
public:
    TextureShader(std::vector<uint32_t> container, GlslShader glsl)
        : container_(std::move(container)), glsl_(std::move(glsl)) {
        countInterfaces(+1);
    }

    HRESULT QueryInterface(REFIID, void** ppvObj) override {
        if (ppvObj) *ppvObj = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override {
        ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT GetFunction(ID3DXBuffer** ppFunction) override {
        if (!ppFunction) return D3DERR_INVALIDCALL;
        *ppFunction = createD3DXBuffer(container_.data(), container_.size() * sizeof(uint32_t));
        return *ppFunction ? D3D_OK : E_OUTOFMEMORY;
    }

    const GlslShader& glsl() const { return glsl_; }

private:
    ~TextureShader() { countInterfaces(-1); }

    std::vector<uint32_t> container_;
    GlslShader glsl_;
    std::atomic<ULONG> references_{1};
};

const char* const kVertexShader = R"(#version 330
flat out int tovu_instance;
void main() {
    // One triangle that covers the viewport, one instance per slice.
    vec2 corner = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID >> 1) * 4 - 1));
    gl_Position = vec4(corner, 0.0, 1.0);
    tovu_instance = gl_InstanceID;
}
)";

const char* const kGeometryShader = R"(#version 330
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
flat in int tovu_instance[];
flat out int tovu_slice;
void main() {
    for (int i = 0; i < 3; ++i) {
        gl_Layer = tovu_instance[0];
        tovu_slice = tovu_instance[0];
        gl_Position = gl_in[i].gl_Position;
        EmitVertex();
    }
    EndPrimitive();
}
)";

std::string swizzleFor(const std::string& type) {
    if (type == "float") return ".x";
    if (type == "vec2") return ".xy";
    if (type == "vec3") return ".xyz";
    return "";
}

// The translated shader reads POSITION and PSIZE as inputs; here they are
// computed exactly from the fragment's texel and slice instead of being
// interpolated, so that a texel centre is (i + 0.5) / size to the last bit.
bool fragmentSource(const GlslShader& glsl, std::string* out) {
    std::string source = glsl.source;
    std::string assignments;
    for (const GlslInput& input : glsl.inputs) {
        std::string declaration = "in " + input.type + " " + input.name + ";";
        size_t at = source.find(declaration);
        if (at == std::string::npos) return false;
        source.replace(at, declaration.size(), input.type + " " + input.name + ";");
        std::string value = "vec4(0.0)";
        if (input.semantic == "POSITION")
            value = "vec4(gl_FragCoord.xy * tovu_texel_size.xy, (float(tovu_slice) + 0.5) * tovu_texel_size.z, 0.0)";
        else if (input.semantic == "PSIZE")
            value = "vec4(tovu_texel_size, 0.0)";
        assignments += "    " + input.name + " = " + value + swizzleFor(input.type) + ";\n";
    }
    size_t version = source.find('\n');
    size_t main = source.find("void main()\n{\n");
    if (version == std::string::npos || main == std::string::npos) return false;
    source.insert(main + 14, assignments);
    source.insert(version + 1, "flat in int tovu_slice;\nuniform vec3 tovu_texel_size;\n");
    *out = source;
    return true;
}

GLuint compileStage(GLenum stage, const std::string& source) {
    GLuint shader = glCreateShader(stage);
    countGlObjects(+1);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled) return shader;
    glDeleteShader(shader);
    countGlObjects(-1);
    return 0;
}

GLuint linkFillProgram(const GlslShader& glsl) {
    std::string fragment;
    if (!fragmentSource(glsl, &fragment)) return 0;
    GLuint stages[3] = {compileStage(GL_VERTEX_SHADER, kVertexShader),
                        compileStage(GL_GEOMETRY_SHADER, kGeometryShader),
                        compileStage(GL_FRAGMENT_SHADER, fragment)};
    GLuint program = glCreateProgram();
    countGlObjects(+1);
    for (GLuint stage : stages)
        if (stage) glAttachShader(program, stage);
    if (!glsl.outputName.empty()) glBindFragDataLocation(program, 0, glsl.outputName.c_str());
    glLinkProgram(program);
    for (GLuint stage : stages) {
        if (!stage) continue;
        glDeleteShader(stage);
        countGlObjects(-1);
    }
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (stages[0] && stages[1] && stages[2] && linked) return program;
    glDeleteProgram(program);
    countGlObjects(-1);
    return 0;
}

// The switches a draw of the device may have left on that would change what
// a fill stores.
struct FillRenderState {
    GLboolean blend, depth, scissor, cull, stencil;
    GLboolean colorMask[4];

    void saveAndReset() {
        blend = glIsEnabled(GL_BLEND);
        depth = glIsEnabled(GL_DEPTH_TEST);
        scissor = glIsEnabled(GL_SCISSOR_TEST);
        cull = glIsEnabled(GL_CULL_FACE);
        stencil = glIsEnabled(GL_STENCIL_TEST);
        glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
        for (GLenum cap : {GL_BLEND, GL_DEPTH_TEST, GL_SCISSOR_TEST, GL_CULL_FACE, GL_STENCIL_TEST})
            glDisable(cap);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    void restore() const {
        const std::pair<GLenum, GLboolean> caps[] = {{GL_BLEND, blend}, {GL_DEPTH_TEST, depth},
                                                     {GL_SCISSOR_TEST, scissor}, {GL_CULL_FACE, cull},
                                                     {GL_STENCIL_TEST, stencil}};
        for (const auto& cap : caps)
            if (cap.second) glEnable(cap.first);
        glColorMask(colorMask[0], colorMask[1], colorMask[2], colorMask[3]);
    }
};

bool drawLevels(GLuint program, const GlTextureInfo& info) {
    GLuint framebuffer = 0, vertexArray = 0;
    glGenFramebuffers(1, &framebuffer);
    glGenVertexArrays(1, &vertexArray);
    countGlObjects(+2);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glBindVertexArray(vertexArray);
    glUseProgram(program);
    GLint texelSize = glGetUniformLocation(program, "tovu_texel_size");
    const GLenum drawBuffer = GL_COLOR_ATTACHMENT0;
    glDrawBuffers(1, &drawBuffer);
    bool complete = true;
    for (UINT level = 0; level < info.levels && complete; ++level) {
        UINT width = info.width >> level ? info.width >> level : 1;
        UINT height = info.height >> level ? info.height >> level : 1;
        UINT depth = info.depth >> level ? info.depth >> level : 1;
        glFramebufferTexture(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, info.name, GLint(level));
        complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (!complete) break;
        glViewport(0, 0, GLsizei(width), GLsizei(height));
        glUniform3f(texelSize, 1.0f / float(width), 1.0f / float(height), 1.0f / float(depth));
        glDrawArraysInstanced(GL_TRIANGLES, 0, 3, GLsizei(depth));
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindVertexArray(0);
    glUseProgram(0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteVertexArrays(1, &vertexArray);
    countGlObjects(-2);
    return complete;
}

}  // namespace

HRESULT WINAPI D3DXCreateTextureShader(const DWORD* pFunction, LPD3DXTEXTURESHADER* ppTextureShader) {
    if (ppTextureShader) *ppTextureShader = nullptr;
    if (!pFunction || !ppTextureShader) return D3DERR_INVALIDCALL;
    ShaderContainerView view;
    if (!readShaderContainer(pFunction, &view) || view.profile != ShaderProfile::tx_1_0)
        return D3DERR_INVALIDCALL;
    GlslShader glsl;
    std::string message;
    if (!translateToGlsl(view, &glsl, &message) || !glsl.samplers.empty()) return D3DERR_INVALIDCALL;
    const uint32_t* words = reinterpret_cast<const uint32_t*>(pFunction);
    std::vector<uint32_t> container(words, words + shaderContainerSize(view) / sizeof(uint32_t));
    *ppTextureShader = new TextureShader(std::move(container), std::move(glsl));
    return D3D_OK;
}

HRESULT WINAPI D3DXFillVolumeTextureTX(LPDIRECT3DVOLUMETEXTURE9 pVolumeTexture,
                                       LPD3DXTEXTURESHADER pTextureShader) {
    if (!pVolumeTexture || !pTextureShader) return D3DERR_INVALIDCALL;
    GlTextureInfo info;
    if (!glTextureInfoOf(pVolumeTexture, &info) || info.target != GL_TEXTURE_3D) return D3DERR_INVALIDCALL;
    if (!makeTextureDeviceCurrent(pVolumeTexture)) return D3DERR_INVALIDCALL;
    const GlslShader& glsl = static_cast<TextureShader*>(pTextureShader)->glsl();
    GLuint program = linkFillProgram(glsl);
    if (!program) return D3DERR_INVALIDCALL;
    FillRenderState state;
    state.saveAndReset();
    bool filled = drawLevels(program, info);
    state.restore();
    glDeleteProgram(program);
    countGlObjects(-1);
    forgetBoundGlState(pVolumeTexture);
    return filled ? D3D_OK : D3DERR_INVALIDCALL;
}
