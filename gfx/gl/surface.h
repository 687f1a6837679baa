// Surfaces: a level of a 2D texture, or the back buffer. A surface that can
// be a render target carries its GL frame buffer, made with the surface, so
// that switching targets in a frame creates nothing.
#pragma once

#include "gfx/d3d9.h"
#include "gfx/gl/com_object.h"
#include "gfx/gl/format_table.h"
#include "gfx/gl/gl_api.h"

class GlDevice;
class GlTexture;

class GlSurface final : public GlObject<IDirect3DSurface9> {
public:
    // A level of container; its references are the container's, as in
    // Direct3D 9, so the level lives exactly as long as its texture.
    static GlSurface* createLevel(GlTexture* container, UINT level);
    // The device's back buffer: a colour renderbuffer of its own.
    static GlSurface* createBackBuffer(GlDevice* device, UINT width, UINT height, D3DFORMAT format);
    // Called by the container when it goes.
    void destroyLevel();

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
    HRESULT GetDesc(D3DSURFACE_DESC* pDesc) override;

    GLuint framebuffer() const { return framebuffer_; }
    bool hasDepth() const { return hasDepth_; }
    UINT width() const { return width_; }
    UINT height() const { return height_; }
    const GlFormat* format() const { return format_; }
    GlTexture* container() const { return container_; }
    GLuint containerTextureName() const;
    UINT level() const { return level_; }
    bool isRenderTarget() const { return framebuffer_ != 0; }

private:
    GlSurface() = default;
    ~GlSurface() override = default;
    void lastReferenceGone() override;
    bool makeFramebuffer(GLenum attachmentTarget, GLuint attachment);
    void deleteGlObjects();

    GlDevice* device_ = nullptr;
    GlTexture* container_ = nullptr;
    UINT level_ = 0;
    UINT width_ = 0, height_ = 0;
    const GlFormat* format_ = nullptr;
    DWORD usage_ = 0;
    D3DPOOL pool_ = D3DPOOL_DEFAULT;
    GLuint framebuffer_ = 0;
    GLuint renderbuffer_ = 0;
    bool hasDepth_ = false;
};

// Null when surface is not one of this layer's.
GlSurface* glSurfaceOf(IDirect3DSurface9* surface);
