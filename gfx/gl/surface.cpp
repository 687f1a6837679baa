#include "gfx/gl/surface.h"

#include "gfx/gl/device.h"
#include "gfx/gl/live_counts.h"
#include "gfx/gl/texture.h"

GlSurface* GlSurface::createLevel(GlTexture* container, UINT level) {
    const GlTextureCore& core = container->core();
    GlSurface* surface = new GlSurface();
    surface->device_ = core.device;
    surface->container_ = container;
    surface->level_ = level;
    surface->width_ = levelSize(core.width, level);
    surface->height_ = levelSize(core.height, level);
    surface->format_ = core.format;
    surface->usage_ = core.usage;
    surface->pool_ = core.pool;
    if (core.usage & D3DUSAGE_RENDERTARGET) surface->makeFramebuffer(GL_TEXTURE_2D, core.name);
    return surface;
}

GlSurface* GlSurface::createBackBuffer(GlDevice* device, UINT width, UINT height, D3DFORMAT format) {
    GlSurface* surface = new GlSurface();
    surface->device_ = device;
    surface->width_ = width;
    surface->height_ = height;
    surface->format_ = glFormatOf(format);
    surface->usage_ = D3DUSAGE_RENDERTARGET;
    glGenRenderbuffers(1, &surface->renderbuffer_);
    countGlObjects(+1);
    glBindRenderbuffer(GL_RENDERBUFFER, surface->renderbuffer_);
    glRenderbufferStorage(GL_RENDERBUFFER, surface->format_->internalFormat, GLsizei(width), GLsizei(height));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    surface->makeFramebuffer(GL_RENDERBUFFER, surface->renderbuffer_);
    device->addInternalRef();
    return surface;
}

HRESULT GlSurface::createInMemory(GlDevice* device, UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DSurface9** out) {
    const GlFormat* glFormat = glFormatOf(format);
    // Anything a render target or a texture can hold; a depth buffer's
    // contents never leave the device.
    if (!glFormat || !(glFormat->uses & (kFormatTexture | kFormatRenderTarget))) return D3DERR_INVALIDCALL;
    GlSurface* surface = new GlSurface();
    surface->device_ = device;
    surface->width_ = width;
    surface->height_ = height;
    surface->format_ = glFormat;
    surface->pool_ = pool;
    surface->memory_.assign(size_t(width) * height * glFormat->bytesPerTexel, 0);
    device->addInternalRef();
    *out = surface;
    return D3D_OK;
}

bool GlSurface::makeFramebuffer(GLenum attachmentTarget, GLuint attachment) {
    glGenFramebuffers(1, &framebuffer_);
    countGlObjects(+1);
    device_->forgetBoundGlState();
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
    if (attachmentTarget == GL_RENDERBUFFER)
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, attachment);
    else glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, attachmentTarget, attachment, GLint(level_));
    // Direct3D 9 draws with a depth buffer at least as large as the target;
    // GL draws into the intersection, so a larger one does no harm.
    if (device_->depthRenderbuffer() && device_->depthWidth() >= width_ && device_->depthHeight() >= height_) {
        GLenum point = GL_DEPTH_ATTACHMENT;
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, point, GL_RENDERBUFFER, device_->depthRenderbuffer());
        hasDepth_ = true;
    }
    bool complete = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    if (!complete) device_->warnOnce("a render target's GL frame buffer is incomplete");
    return complete;
}

void GlSurface::deleteGlObjects() {
    // A surface in memory has no GL object, and may go on any thread.
    if (!framebuffer_ && !renderbuffer_) return;
    device_->makeCurrent();
    if (framebuffer_) {
        device_->forgetFramebufferName(framebuffer_);
        glDeleteFramebuffers(1, &framebuffer_);
        countGlObjects(-1);
        framebuffer_ = 0;
    }
    if (renderbuffer_) {
        glDeleteRenderbuffers(1, &renderbuffer_);
        countGlObjects(-1);
        renderbuffer_ = 0;
    }
}

void GlSurface::destroyLevel() {
    deleteGlObjects();
    delete this;
}

void GlSurface::lastReferenceGone() {
    GlDevice* device = device_;
    deleteGlObjects();
    delete this;
    device->releaseInternalRef();
}

ULONG GlSurface::AddRef() {
    if (container_) return container_->AddRef();
    return GlObject::AddRef();
}

ULONG GlSurface::Release() {
    if (container_) return container_->Release();
    return GlObject::Release();
}

HRESULT GlSurface::GetDevice(IDirect3DDevice9** ppDevice) {
    if (!ppDevice) return D3DERR_INVALIDCALL;
    device_->AddRef();
    *ppDevice = device_;
    return D3D_OK;
}

HRESULT GlSurface::GetDesc(D3DSURFACE_DESC* pDesc) {
    if (!pDesc) return D3DERR_INVALIDCALL;
    pDesc->Format = format_->format;
    pDesc->Type = D3DRTYPE_SURFACE;
    pDesc->Usage = usage_;
    pDesc->Pool = pool_;
    pDesc->MultiSampleType = D3DMULTISAMPLE_NONE;
    pDesc->MultiSampleQuality = 0;
    pDesc->Width = width_;
    pDesc->Height = height_;
    return D3D_OK;
}

GLuint GlSurface::containerTextureName() const { return container_ ? container_->core().name : 0; }

GlSurface* glSurfaceOf(IDirect3DSurface9* surface) { return dynamic_cast<GlSurface*>(surface); }
