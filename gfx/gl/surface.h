// Surfaces: a level of a 2D texture, the back buffer, or an off-screen plain
// surface in memory. A surface that can be a render target carries its GL
// frame buffer, made with the surface, so that switching targets in a frame
// creates nothing. A surface in memory has no GL object at all: its pixels
// are rows of Direct3D's layout, top row first, which GetRenderTargetData
// fills and D3DX reads on any thread.
#pragma once

#include <vector>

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
    // An off-screen plain surface in system memory or the scratch pool.
    static HRESULT createInMemory(GlDevice* device, UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DSurface9** surface);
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
    GlDevice* device() const { return device_; }
    D3DPOOL pool() const { return pool_; }
    // Rows of width * bytesPerTexel bytes; empty unless the surface is in
    // memory.
    std::vector<uint8_t>& memory() { return memory_; }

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
    std::vector<uint8_t> memory_;
};

// Null when surface is not one of this layer's.
GlSurface* glSurfaceOf(IDirect3DSurface9* surface);
