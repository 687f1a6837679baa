// D3DXCreateTextureShader and D3DXFillVolumeTextureTX: the texture shader
// runs on the GPU. Each level's slices are drawn one below the other into a
// 2D atlas of the volume's format by one instanced draw, then moved into the
// level through a pixel buffer, texels unchanged.
// NOTE: llvmpipe shares a draw out between its threads by 64 x 64 tiles. A
// layered draw into a 64^3 volume (one draw per level, a geometry shader
// picking the slice) is one tile, so one thread: it took the same time with
// 1, 4 and 15 threads. The atlas gives every thread tiles: the example's
// fill went from about 88 ms to about 30-40 ms on 15 busy cores.
#include <algorithm>
#include <string>
#include <vector>

#include "gfx/common/d3d9_rules.h"
#include "gfx/common/reload_stages.h"
#include "gfx/d3dx/d3dx_buffer.h"
#include "gfx/d3dx/kept_fills.h"
#include "gfx/d3dx/texture_shader.h"
#include "gfx/d3dx9.h"
#include "gfx/gl/com_object.h"
#include "gfx/gl/device_access.h"
#include "gfx/gl/format_table.h"
#include "gfx/gl/frame_watchdog.h"
#include "gfx/gl/live_counts.h"
#include "gfx/gl/vertex_program.h"
#include "gfx/shader_code/glsl_translation.h"
#include "gfx/shader_code/kept_translations.h"
#include "gfx/shader_code/shader_container.h"

namespace {

class TextureShader final : public GlObject<ID3DXTextureShader> {
public:
    explicit TextureShader(std::vector<uint32_t> container) : container_(std::move(container)) {}

    HRESULT GetFunction(ID3DXBuffer** ppFunction) override {
        if (!ppFunction) return D3DERR_INVALIDCALL;
        *ppFunction = createD3DXBuffer(container_.data(), container_.size() * sizeof(uint32_t));
        return *ppFunction ? D3D_OK : E_OUTOFMEMORY;
    }

    const std::vector<uint32_t>& container() const { return container_; }

private:
    void lastReferenceGone() override { delete this; }

    std::vector<uint32_t> container_;
};

// Instance k is slice tovu_first_slice + k: a quad over band k of the
// viewport, which is the part of the atlas that the batch fills. The
// translation of a texture shader computes its inputs from tovu_slice,
// tovu_origin and the uniform tovu_texel_size (glsl_inputs.cpp).
const char* const kVertexShader = R"(#version 330
uniform int tovu_first_slice;
uniform float tovu_slice_height;
uniform float tovu_band_count;
flat out int tovu_slice;
flat out vec2 tovu_origin;
void main() {
    tovu_origin = vec2(0.0, float(gl_InstanceID) * tovu_slice_height);
    tovu_slice = tovu_first_slice + gl_InstanceID;
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_InstanceID + (gl_VertexID >> 1)) / tovu_band_count);
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";

}  // namespace

bool buildTextureShaderProgram(const ShaderContainerView& view, int glslVersion, GLuint* out, std::string* why) {
    GlslShader glsl;
    if (!translateToGlslKept(view, &glsl, why, glslVersion)) return false;
    GLuint vertexStage = compileGlShader(GL_VERTEX_SHADER, kVertexShader, why);
    if (!vertexStage) return false;
    GLuint fragmentStage = compileGlShader(GL_FRAGMENT_SHADER, glsl.source, why);
    GLuint program = 0;
    bool linked = fragmentStage && linkGlProgram(vertexStage, fragmentStage, glsl.outputName, why, &program);
    glDeleteShader(vertexStage);
    if (fragmentStage) glDeleteShader(fragmentStage);
    if (!linked) return false;
    countGlObjects(+1);
    *out = program;
    return true;
}

namespace {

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
        for (GLenum cap : {GL_BLEND, GL_DEPTH_TEST, GL_SCISSOR_TEST, GL_CULL_FACE, GL_STENCIL_TEST}) glDisable(cap);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
    void restore() const {
        const std::pair<GLenum, GLboolean> caps[] = {{GL_BLEND, blend},
                                                     {GL_DEPTH_TEST, depth},
                                                     {GL_SCISSOR_TEST, scissor},
                                                     {GL_CULL_FACE, cull},
                                                     {GL_STENCIL_TEST, stencil}};
        for (const auto& cap : caps)
            if (cap.second) glEnable(cap.first);
        glColorMask(colorMask[0], colorMask[1], colorMask[2], colorMask[3]);
    }
};

// The slices of a level lie in the atlas one below the other, so that rows
// of texels follow each other as in the volume's own memory: a batch of
// slices goes from the atlas to the volume by one read into a pixel buffer
// and one upload from it. A batch is as many slices as the atlas can hold.
UINT slicesPerBatch(UINT height, UINT depth, GLint limit) {
    return std::max(1u, std::min(depth, UINT(limit) / height));
}

struct FillTargets {
    GLuint atlas = 0, framebuffer = 0, vertexArray = 0, pixels = 0;
};

bool makeFillTargets(const GlTextureInfo& info, const GlFormat& format, GLint limit, FillTargets* out) {
    UINT slices = slicesPerBatch(info.height, info.depth, limit);
    glGenTextures(1, &out->atlas);
    glGenFramebuffers(1, &out->framebuffer);
    glGenVertexArrays(1, &out->vertexArray);
    glGenBuffers(1, &out->pixels);
    countGlObjects(+4);
    glBindTexture(GL_TEXTURE_2D, out->atlas);
    // The volume's own internal format, so that the shader's result is
    // converted as rendering into the volume would convert it, and the
    // texels then move unchanged.
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(format.internalFormat), GLsizei(info.width), GLsizei(slices * info.height), 0,
                 format.pixelFormat, format.pixelType, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, out->pixels);
    glBufferData(GL_PIXEL_PACK_BUFFER, GLsizeiptr(size_t(info.width) * info.height * slices * format.bytesPerTexel),
                 nullptr, GL_STREAM_COPY);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, out->framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, out->atlas, 0);
    const GLenum drawBuffer = GL_COLOR_ATTACHMENT0;
    glDrawBuffers(1, &drawBuffer);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void deleteFillTargets(FillTargets* targets) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &targets->framebuffer);
    glDeleteTextures(1, &targets->atlas);
    glDeleteVertexArrays(1, &targets->vertexArray);
    glDeleteBuffers(1, &targets->pixels);
    countGlObjects(-4);
}

// The pack and unpack states that a read into and an upload from the pixel
// buffer depend on, set to tight rows and put back afterwards.
struct PixelStoreState {
    GLint packAlignment, unpackAlignment, unpackRowLength, unpackImageHeight;

    void saveAndReset() {
        glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment);
        glGetIntegerv(GL_UNPACK_ROW_LENGTH, &unpackRowLength);
        glGetIntegerv(GL_UNPACK_IMAGE_HEIGHT, &unpackImageHeight);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
    }
    void restore() const {
        glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
        glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, unpackRowLength);
        glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, unpackImageHeight);
    }
};

void drawLevels(GLuint program, const GlTextureInfo& info, const GlFormat& format, GLint limit,
                const FillTargets& targets) {
    PixelStoreState pixelStore;
    pixelStore.saveAndReset();
    glBindVertexArray(targets.vertexArray);
    glUseProgram(program);
    GLint texelSize = glGetUniformLocation(program, "tovu_texel_size");
    GLint firstSlice = glGetUniformLocation(program, "tovu_first_slice");
    GLint sliceHeight = glGetUniformLocation(program, "tovu_slice_height");
    GLint bandCount = glGetUniformLocation(program, "tovu_band_count");
    glBindTexture(GL_TEXTURE_3D, info.name);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, targets.pixels);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, targets.pixels);
    for (UINT level = 0; level < info.levels; ++level) {
        UINT width = levelSize(info.width, level);
        UINT height = levelSize(info.height, level);
        UINT depth = levelSize(info.depth, level);
        UINT batch = slicesPerBatch(height, depth, limit);
        glUniform3f(texelSize, 1.0f / float(width), 1.0f / float(height), 1.0f / float(depth));
        glUniform1f(sliceHeight, float(height));
        for (UINT first = 0; first < depth; first += batch) {
            UINT count = std::min(batch, depth - first);
            glViewport(0, 0, GLsizei(width), GLsizei(count * height));
            glUniform1i(firstSlice, GLint(first));
            glUniform1f(bandCount, float(count));
            glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, GLsizei(count));
            glReadPixels(0, 0, GLsizei(width), GLsizei(count * height), format.pixelFormat, format.pixelType, nullptr);
            glTexSubImage3D(GL_TEXTURE_3D, GLint(level), 0, 0, GLint(first), GLsizei(width), GLsizei(height),
                            GLsizei(count), format.pixelFormat, format.pixelType, nullptr);
        }
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glBindTexture(GL_TEXTURE_3D, 0);
    glBindVertexArray(0);
    glUseProgram(0);
    pixelStore.restore();
}

}  // namespace

HRESULT WINAPI D3DXCreateTextureShader(const DWORD* pFunction, LPD3DXTEXTURESHADER* ppTextureShader) {
    if (ppTextureShader) *ppTextureShader = nullptr;
    if (!pFunction || !ppTextureShader) return D3DERR_INVALIDCALL;
    ReloadStageTimer timer(ReloadStage::textureFill);
    ShaderContainerView view;
    if (!readShaderContainer(pFunction, &view) || view.profile != ShaderProfile::tx_1_0) return D3DERR_INVALIDCALL;
    GlslShader glsl;
    std::string message;
    if (!translateToGlslKept(view, &glsl, &message, kHighestGlslVersion) || !glsl.samplers.empty())
        return D3DERR_INVALIDCALL;
    const uint32_t* words = reinterpret_cast<const uint32_t*>(pFunction);
    std::vector<uint32_t> container(words, words + shaderContainerSize(view) / sizeof(uint32_t));
    *ppTextureShader = new TextureShader(std::move(container));
    return D3D_OK;
}

HRESULT WINAPI D3DXFillVolumeTextureTX(LPDIRECT3DVOLUMETEXTURE9 pVolumeTexture, LPD3DXTEXTURESHADER pTextureShader) {
    if (!pVolumeTexture || !pTextureShader) return D3DERR_INVALIDCALL;
    ReloadStageTimer timer(ReloadStage::textureFill);
    GlTextureInfo info;
    if (!glTextureInfoOf(pVolumeTexture, &info) || info.target != GL_TEXTURE_3D) return D3DERR_INVALIDCALL;
    const GlFormat* format = glFormatOf(info.format);
    if (!format || !(format->uses & kFormatTexture)) return D3DERR_INVALIDCALL;
    if (!makeTextureDeviceCurrent(pVolumeTexture)) return D3DERR_INVALIDCALL;
    WatchedLoadWork work(
        "tovu: a load has taken more than 2 s; still running: the GL driver compiling the texture shader and "
        "filling the volume texture. Ctrl+C ends tovu.");
    const std::vector<uint32_t>& container = static_cast<TextureShader*>(pTextureShader)->container();
    FillOrigin origin = fillOrigin(container, info);
    if (refillFromKept(origin, *format, info.name)) {
        forgetBoundGlState(pVolumeTexture);
        return D3D_OK;
    }
    // Translated here, not at creation: only now is the context known whose
    // GLSL version the translation must be written in.
    ShaderContainerView view;
    readShaderContainer(container.data(), &view);
    GLuint program = 0;
    std::string why;
    if (!buildTextureShaderProgram(view, glslVersionOfCurrentContext(), &program, &why)) return D3DERR_INVALIDCALL;
    GLint textureLimit = 0, viewportLimit[2] = {};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &textureLimit);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewportLimit);
    GLint limit = std::min({textureLimit, viewportLimit[0], viewportLimit[1]});
    FillRenderState state;
    state.saveAndReset();
    FillTargets targets;
    bool filled = makeFillTargets(info, *format, limit, &targets);
    if (filled) drawLevels(program, info, *format, limit, targets);
    if (filled) keepFill(origin, *format, info.name);
    deleteFillTargets(&targets);
    state.restore();
    glDeleteProgram(program);
    countGlObjects(-1);
    forgetBoundGlState(pVolumeTexture);
    return filled ? D3D_OK : D3DERR_INVALIDCALL;
}
