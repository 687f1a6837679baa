// Where the shadow state meets GL: clears and draws. Only
// what changed since GL last saw it is sent; nothing here allocates or
// creates GL objects once the vertex stream has reached its size.
#include <cstring>

#include "gfx/gl/device.h"
#include "gfx/gl/pixel_shader.h"
#include "gfx/gl/surface.h"
#include "gfx/gl/texture.h"

namespace {

constexpr GLuint kUnknown = ~GLuint(0);

GLint addressModeFor(DWORD mode, const GlFeatures& features, GlDevice* device) {
    switch (mode) {
    case D3DTADDRESS_WRAP: return GL_REPEAT;
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case D3DTADDRESS_MIRRORONCE:
        if (features.mirrorClampToEdge) return GL_MIRROR_CLAMP_TO_EDGE;
        device->warnOnce("D3DTADDRESS_MIRRORONCE needs GL_MIRROR_CLAMP_TO_EDGE; mirroring instead");
        return GL_MIRRORED_REPEAT;
    default:
        device->warnOnce("unknown texture address mode " + std::to_string(mode) + "; wrapping instead");
        return GL_REPEAT;
    }
}

bool isLinear(DWORD filter, GlDevice* device) {
    if (filter == D3DTEXF_ANISOTROPIC) device->warnOnce("anisotropic filtering is done as linear");
    else if (filter > D3DTEXF_ANISOTROPIC)
        device->warnOnce("unknown texture filter " + std::to_string(filter) + "; point instead");
    return filter == D3DTEXF_LINEAR || filter == D3DTEXF_ANISOTROPIC;
}

GLint minFilterFor(bool linear, DWORD mipFilter, GlDevice* device) {
    // Mip NONE samples the base level only: GL's minification without mipmaps.
    if (mipFilter == D3DTEXF_NONE) return linear ? GL_LINEAR : GL_NEAREST;
    if (isLinear(mipFilter, device)) return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
}

GLenum glModeOf(D3DPRIMITIVETYPE type) {
    switch (type) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLELIST: return GL_TRIANGLES;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    default: return GL_TRIANGLE_FAN;  // the last of checkDrawPrimitiveUP's types
    }
}

void colorOf(D3DCOLOR color, float out[4]) {
    out[0] = float((color >> 16) & 0xFF) / 255.0f;
    out[1] = float((color >> 8) & 0xFF) / 255.0f;
    out[2] = float(color & 0xFF) / 255.0f;
    out[3] = float((color >> 24) & 0xFF) / 255.0f;
}

}  // namespace

void GlDevice::restoreGlState() {
    // Someone else (the texture fills) drew with this context: resend all.
    glBindVertexArray(vertexArray_);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    for (DWORD unit = 0; unit < kTextureStages; ++unit) glBindSampler(unit, samplers_[unit]);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    bound_.drawFramebuffer = kUnknown;
    bound_.viewportWidth = bound_.viewportHeight = 0;
    bound_.program = kUnknown;
    for (DWORD unit = 0; unit < kTextureStages; ++unit) bound_.texture2d[unit] = bound_.texture3d[unit] = kUnknown;
    bound_.vertexFvf = ~DWORD(0);
    bound_.vertexStride = 0;
    bound_.depthTest = -1;
    bound_.frontFace = 0;
    bound_.valid = true;
}

void GlDevice::setGlDepthTest(bool on) {
    if (bound_.depthTest == int(on)) return;
    if (on) glEnable(GL_DEPTH_TEST);
    else glDisable(GL_DEPTH_TEST);
    bound_.depthTest = int(on);
}

bool GlDevice::bindRenderTargetForDraw(bool needsDepthBuffer) {
    bool intoWindow = renderTarget_ == backBuffer_ && placeBackBufferForDraw(needsDepthBuffer);
    GLuint framebuffer = intoWindow ? 0 : renderTarget_->framebuffer();
    if (bound_.drawFramebuffer != framebuffer) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
        bound_.drawFramebuffer = framebuffer;
    }
    GLsizei width = GLsizei(renderTarget_->width()), height = GLsizei(renderTarget_->height());
    if (bound_.viewportWidth != width || bound_.viewportHeight != height) {
        glViewport(0, 0, width, height);
        bound_.viewportWidth = width;
        bound_.viewportHeight = height;
    }
    // Direct3D's clockwise is GL's counter-clockwise in a target, whose rows
    // are in Direct3D's order, and clockwise again in the window, whose rows
    // the vertex stage flips.
    GLenum frontFace = intoWindow ? GL_CW : GL_CCW;
    if (bound_.frontFace != frontFace) {
        glFrontFace(frontFace);
        bound_.frontFace = frontFace;
    }
    return intoWindow;
}

GlProgram* GlDevice::programForDraw() {
    if (pixelShader_) return &pixelShader_->program();
    if (textures_[0]) return &fixedFunction_[glTextureCoreOf(textures_[0])->target == GL_TEXTURE_3D ? 2 : 1];
    return &fixedFunction_[0];
}

void GlDevice::useProgram(GlProgram* program, bool intoWindow) {
    if (bound_.program != program->name) {
        glUseProgram(program->name);
        bound_.program = program->name;
    }
    float halfWidth = 0.5f * float(renderTarget_->width()), halfHeight = 0.5f * float(renderTarget_->height());
    if (program->uploadedHalfWidth != halfWidth || program->uploadedHalfHeight != halfHeight) {
        glUniform2f(program->halfTargetSizeLocation, halfWidth, halfHeight);
        program->uploadedHalfWidth = halfWidth;
        program->uploadedHalfHeight = halfHeight;
    }
    float windowHeight = intoWindow ? float(renderTarget_->height()) : 0.0f;
    if (program->uploadedWindowHeight != windowHeight) {
        glUniform1f(program->windowHeightLocation, windowHeight);
        program->uploadedWindowHeight = windowHeight;
    }
    if (program->constantsLocation >= 0 && program->uploadedConstantsVersion != constantsVersion_) {
        glUniform4fv(program->constantsLocation, program->constantCount, constants_[0]);
        program->uploadedConstantsVersion = constantsVersion_;
    }
    bool readsFlowControl = program->intConstantsLocation >= 0 || program->boolConstantsLocation >= 0;
    if (readsFlowControl && program->uploadedFlowControlVersion != flowControlVersion_) {
        if (program->intConstantsLocation >= 0)
            glUniform4iv(program->intConstantsLocation, GLsizei(kPixelShaderIntConstants), intConstants_[0]);
        if (program->boolConstantsLocation >= 0)
            glUniform4uiv(program->boolConstantsLocation, GLsizei(kPixelShaderBoolConstants), boolConstants_[0]);
        program->uploadedFlowControlVersion = flowControlVersion_;
    }
}

void GlDevice::bindTexturesForDraw() {
    GLuint target = renderTarget_->containerTextureName();
    for (DWORD unit = 0; unit < kTextureStages; ++unit) {
        GLuint flat = 0, volume = 0;
        if (textures_[unit]) {
            const GlTextureCore* core = glTextureCoreOf(textures_[unit]);
            // NOTE: sampling the texture that is being drawn into has no
            // defined result in Direct3D 9 nor in GL; the stage reads as
            // empty for that draw instead.
            if (core->name != target) (core->target == GL_TEXTURE_3D ? volume : flat) = core->name;
        }
        if (bound_.texture2d[unit] == flat && bound_.texture3d[unit] == volume) continue;
        glActiveTexture(GL_TEXTURE0 + unit);
        if (bound_.texture2d[unit] != flat) glBindTexture(GL_TEXTURE_2D, flat);
        if (bound_.texture3d[unit] != volume) glBindTexture(GL_TEXTURE_3D, volume);
        bound_.texture2d[unit] = flat;
        bound_.texture3d[unit] = volume;
    }
}

void GlDevice::applySamplerState(DWORD stage) {
    const DWORD* state = samplerStates_[stage];
    GLuint sampler = samplers_[stage];
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, addressModeFor(state[D3DSAMP_ADDRESSU], features_, this));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, addressModeFor(state[D3DSAMP_ADDRESSV], features_, this));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, addressModeFor(state[D3DSAMP_ADDRESSW], features_, this));
    bool magLinear = isLinear(state[D3DSAMP_MAGFILTER], this);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER,
                        minFilterFor(isLinear(state[D3DSAMP_MINFILTER], this), state[D3DSAMP_MIPFILTER], this));
    float border[4];
    colorOf(state[D3DSAMP_BORDERCOLOR], border);
    glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
    float bias = 0;
    std::memcpy(&bias, &state[D3DSAMP_MIPMAPLODBIAS], sizeof bias);
    glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, bias);
    // MAXMIPLEVEL names the most detailed level that may be used.
    glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, float(state[D3DSAMP_MAXMIPLEVEL]));
    if (state[D3DSAMP_SRGBTEXTURE]) warnOnce("D3DSAMP_SRGBTEXTURE is not supported; read as linear");
    samplerDirty_ &= ~(1u << stage);
}

bool GlDevice::streamVertices(const void* data, UINT stride, UINT count, GLint* first) {
    GLsizeiptr bytes = GLsizeiptr(stride) * GLsizeiptr(count);
    if (bytes > vertexBufferSize_) {
        // Grows once to the largest draw seen; later frames reuse it.
        while (vertexBufferSize_ < bytes) vertexBufferSize_ *= 2;
        glBufferData(GL_ARRAY_BUFFER, vertexBufferSize_, nullptr, GL_STREAM_DRAW);
        vertexBufferUsed_ = 0;
    }
    // Start on a whole vertex, so that the attribute pointers stay put and
    // the draw's first vertex says where.
    GLsizeiptr start = (vertexBufferUsed_ + stride - 1) / stride * stride;
    if (start + bytes > vertexBufferSize_) {
        glBufferData(GL_ARRAY_BUFFER, vertexBufferSize_, nullptr, GL_STREAM_DRAW);  // orphans, no wait
        start = 0;
    }
    void* target = glMapBufferRange(GL_ARRAY_BUFFER, start, bytes,
                                    GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT);
    if (!target) return false;
    std::memcpy(target, data, size_t(bytes));
    glUnmapBuffer(GL_ARRAY_BUFFER);
    vertexBufferUsed_ = start + bytes;
    *first = GLint(start / stride);
    return true;
}

HRESULT GlDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount,
                                  const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) {
    HRESULT checked =
        checkDrawPrimitiveUP(inScene_, PrimitiveType, PrimitiveCount, pVertexStreamZeroData, VertexStreamZeroStride);
    if (FAILED(checked)) return checked;
    const GLenum mode = glModeOf(PrimitiveType);
    const GLsizei vertices = GLsizei(verticesOf(PrimitiveType, PrimitiveCount));
    FvfLayout layout;
    if (!fvfLayoutOf(fvf_, &layout)) {
        warnOnce("DrawPrimitiveUP with an FVF code this layer cannot read");
        return D3DERR_INVALIDCALL;
    }
    if (!layout.pretransformed) {
        warnOnce("DrawPrimitiveUP draws pre-transformed (D3DFVF_XYZRHW) vertices only");
        return D3DERR_INVALIDCALL;
    }
    if (VertexStreamZeroStride < layout.size || !renderTarget_) return D3DERR_INVALIDCALL;
    if (PrimitiveCount == 0) return D3D_OK;
    if (!makeCurrent()) return D3DERR_INVALIDCALL;
    if (!bound_.valid) restoreGlState();
    GlProgram* program = programForDraw();
    // What the draw needs of the depth buffer decides where a back-buffer
    // draw may go.
    const DepthNeed depth = depthNeedOf(*program, PrimitiveType, PrimitiveCount, pVertexStreamZeroData,
                                        VertexStreamZeroStride, UINT(vertices));
    const bool intoWindow = bindRenderTargetForDraw(depth == DepthNeed::test);
    if (depth == DepthNeed::zeroEverywhere) clearDepthToNearPlane(intoWindow);
    useProgram(program, intoWindow);
    bindTexturesForDraw();
    for (unsigned dirty = samplerDirty_; dirty; dirty &= dirty - 1) applySamplerState(DWORD(__builtin_ctz(dirty)));
    GLint first = 0;
    if (!streamVertices(pVertexStreamZeroData, VertexStreamZeroStride, UINT(vertices), &first))
        return D3DERR_INVALIDCALL;
    if (bound_.vertexFvf != fvf_ || bound_.vertexStride != VertexStreamZeroStride) {
        GLsizei stride = GLsizei(VertexStreamZeroStride);
        glEnableVertexAttribArray(kAttribPosition);
        glVertexAttribPointer(kAttribPosition, 4, GL_FLOAT, GL_FALSE, stride, nullptr);
        for (int set = 0; set < 2; ++set) {
            if (layout.colorOffset[set] < 0) {
                glDisableVertexAttribArray(kAttribColor0 + set);
                continue;
            }
            glEnableVertexAttribArray(kAttribColor0 + set);
            // A D3DCOLOR is B, G, R, A in memory: GL reads that order with
            // the BGRA size.
            glVertexAttribPointer(kAttribColor0 + set, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                                  reinterpret_cast<const void*>(intptr_t(layout.colorOffset[set])));
        }
        for (int set = 0; set < kMaxTextureCoordinateSets; ++set) {
            GLuint location = kAttribTexcoord0 + GLuint(set);
            if (set >= layout.texcoordCount) {
                glDisableVertexAttribArray(location);
                continue;
            }
            glEnableVertexAttribArray(location);
            glVertexAttribPointer(location, layout.texcoordSize[set], GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(intptr_t(layout.texcoordOffset[set])));
        }
        bound_.vertexFvf = fvf_;
        bound_.vertexStride = VertexStreamZeroStride;
    }
    setGlDepthTest(depth == DepthNeed::test);
    frameWatch_.passOfDraw(renderTarget_, renderTarget_ == backBuffer_, pixelShader_);
    frameWatch_.tellWatchdogTheRunningPass();
    glDrawArrays(mode, first, vertices);
    checkGlErrors("DrawPrimitiveUP");
    return D3D_OK;
}

HRESULT GlDevice::Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) {
    if (!renderTarget_) return D3DERR_INVALIDCALL;
    bool hasStencil = depthRenderbuffer_ && glFormatOf(presentation_.AutoDepthStencilFormat)->hasStencil;
    HRESULT checked = checkClear(Count, pRects, Flags, Z, renderTarget_->hasDepth(), hasStencil);
    if (FAILED(checked)) return checked;
    const ClearArea area = clearAreaOf(Count, pRects);
    if (area == ClearArea::nothing) return D3D_OK;
    if (!makeCurrent()) return D3DERR_INVALIDCALL;
    if (!bound_.valid) restoreGlState();
    const bool intoWindow = bindRenderTargetForDraw(false);
    GLbitfield mask = 0;
    if (Flags & D3DCLEAR_TARGET) {
        float color[4];
        colorOf(Color, color);
        glClearColor(color[0], color[1], color[2], color[3]);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (Flags & D3DCLEAR_ZBUFFER) {
        glClearDepth(Z);
        mask |= GL_DEPTH_BUFFER_BIT;
        noteDepthClear(area == ClearArea::wholeTarget, Z);
    }
    if (Flags & D3DCLEAR_STENCIL) {
        glClearStencil(GLint(Stencil));
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    const DWORD count = area == ClearArea::wholeTarget ? 0 : Count;
    if (!intoWindow || !(mask & ~GLbitfield(GL_COLOR_BUFFER_BIT))) {
        clearArea(count, pRects, mask, intoWindow);
        return D3D_OK;
    }
    // The window has the colour, the back buffer's own frame buffer the
    // depth buffer.
    if (mask & GL_COLOR_BUFFER_BIT) clearArea(count, pRects, GL_COLOR_BUFFER_BIT, true);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, backBuffer_->framebuffer());
    bound_.drawFramebuffer = backBuffer_->framebuffer();
    clearArea(count, pRects, mask & ~GLbitfield(GL_COLOR_BUFFER_BIT), false);
    return D3D_OK;
}

// No rectangles: the whole target.
void GlDevice::clearArea(DWORD count, const D3DRECT* rects, GLbitfield mask, bool intoWindow) {
    if (count == 0) {
        glClear(mask);
        return;
    }
    // A target keeps Direct3D's rows, so a rectangle is a scissor box as is;
    // the window counts its rows from the bottom.
    LONG width = LONG(renderTarget_->width()), height = LONG(renderTarget_->height());
    glEnable(GL_SCISSOR_TEST);
    for (DWORD i = 0; i < count; ++i) {
        LONG x1 = rects[i].x1 < 0 ? 0 : rects[i].x1, y1 = rects[i].y1 < 0 ? 0 : rects[i].y1;
        LONG x2 = rects[i].x2 > width ? width : rects[i].x2, y2 = rects[i].y2 > height ? height : rects[i].y2;
        if (x2 <= x1 || y2 <= y1) continue;
        glScissor(x1, intoWindow ? height - y2 : y1, x2 - x1, y2 - y1);
        glClear(mask);
    }
    glDisable(GL_SCISSOR_TEST);
}
