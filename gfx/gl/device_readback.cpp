// GetRenderTargetData: a render target's pixels into a surface in system
// memory, in Direct3D's layout (the formats' GL pixel transfer gives it), top
// row first, which is how every render target keeps its rows. It waits for
// the draws into the target, as Direct3D 9's does.
#include "gfx/gl/device.h"
#include "gfx/gl/surface.h"

HRESULT GlDevice::GetRenderTargetData(IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface) {
    GlSurface* source = pRenderTarget ? glSurfaceOf(pRenderTarget) : nullptr;
    GlSurface* destination = pDestSurface ? glSurfaceOf(pDestSurface) : nullptr;
    if (!source || !destination || source->device() != this || destination->device() != this) return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC from = {}, to = {};
    source->GetDesc(&from);
    destination->GetDesc(&to);
    HRESULT result = checkRenderTargetData(from, to);
    if (FAILED(result)) return result;
    if (!makeCurrent()) return D3DERR_INVALIDCALL;
    if (!bound_.valid) restoreGlState();
    // The back buffer's pixels may be in the window.
    if (source == backBuffer_) {
        bringBackBufferHome();
        backBufferUsedSincePresent_ = true;
    }
    const GlFormat* format = source->format();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source->framebuffer());
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, GLsizei(source->width()), GLsizei(source->height()), format->pixelFormat, format->pixelType,
                 destination->memory().data());
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    checkGlErrors("GetRenderTargetData");
    return D3D_OK;
}
