#include "gfx/gl/texture.h"

#include <algorithm>

#include "gfx/gl/device.h"
#include "gfx/gl/live_counts.h"
#include "gfx/gl/surface.h"
#include "gfx/gl/volume_texture.h"

UINT fullChainLevels(UINT width, UINT height, UINT depth) {
    UINT largest = std::max(width, std::max(height, depth));
    UINT levels = 1;
    while (largest > 1) {
        largest >>= 1;
        ++levels;
    }
    return levels;
}

namespace {

UINT levelSize(UINT size, UINT level) { return std::max(1u, size >> level); }

HRESULT checkTextureArguments(const GlDevice& device, GLenum target, UINT width, UINT height, UINT depth,
                              DWORD usage, D3DFORMAT format, D3DPOOL pool, HANDLE* sharedHandle) {
    // Shared handles belong to Direct3D 9Ex; plain Direct3D 9 refuses them.
    if (sharedHandle) return D3DERR_INVALIDCALL;
    if (width == 0 || height == 0 || depth == 0) return D3DERR_INVALIDCALL;
    const GlFormat* entry = glFormatOf(format);
    if (!entry || !(entry->uses & kFormatTexture)) return D3DERR_INVALIDCALL;
    if (usage & ~DWORD(D3DUSAGE_RENDERTARGET)) return D3DERR_INVALIDCALL;
    // This layer has no Lock: a system-memory copy could never be filled.
    if (pool != D3DPOOL_DEFAULT && pool != D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
    if (usage & D3DUSAGE_RENDERTARGET) {
        // Direct3D 9 keeps render targets in the default pool and has no
        // volume render targets.
        if (target != GL_TEXTURE_2D || pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
        if (!(entry->uses & kFormatRenderTarget)) return D3DERR_INVALIDCALL;
    }
    const GlFeatures& features = device.features();
    GLint limit = target == GL_TEXTURE_3D ? features.max3dTextureSize : features.maxTextureSize;
    if (width > UINT(limit) || height > UINT(limit) || depth > UINT(limit)) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

}  // namespace

HRESULT createTextureStorage(GlDevice* device, GLenum target, UINT width, UINT height, UINT depth,
                             UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                             HANDLE* sharedHandle, GlTextureCore* out) {
    HRESULT checked =
        checkTextureArguments(*device, target, width, height, depth, usage, format, pool, sharedHandle);
    if (FAILED(checked)) return checked;
    UINT chain = fullChainLevels(width, height, depth);
    if (levels == 0) levels = chain;
    if (levels > chain) return D3DERR_INVALIDCALL;
    if (!device->makeCurrent()) return D3DERR_INVALIDCALL;

    GlTextureCore core;
    core.device = device;
    core.target = target;
    core.format = glFormatOf(format);
    core.width = width;
    core.height = height;
    core.depth = depth;
    core.levels = levels;
    core.usage = usage;
    core.pool = pool;
    glGenTextures(1, &core.name);
    device->forgetBoundGlState();
    glBindTexture(target, core.name);
    glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, GLint(levels - 1));
    glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, core.format->swizzle);
    for (UINT level = 0; level < levels; ++level) {
        GLsizei w = GLsizei(levelSize(width, level)), h = GLsizei(levelSize(height, level));
        if (target == GL_TEXTURE_3D)
            glTexImage3D(target, GLint(level), GLint(core.format->internalFormat), w, h,
                         GLsizei(levelSize(depth, level)), 0, core.format->pixelFormat,
                         core.format->pixelType, nullptr);
        else
            glTexImage2D(target, GLint(level), GLint(core.format->internalFormat), w, h, 0,
                         core.format->pixelFormat, core.format->pixelType, nullptr);
    }
    glBindTexture(target, 0);
    if (glGetError() == GL_OUT_OF_MEMORY) {
        glDeleteTextures(1, &core.name);
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    countGlObjects(+1);
    device->addInternalRef();
    *out = core;
    return D3D_OK;
}

void deleteTextureStorage(GlTextureCore* core) {
    GlDevice* device = core->device;
    device->makeCurrent();
    device->forgetTextureName(core->name);
    glDeleteTextures(1, &core->name);
    countGlObjects(-1);
    core->name = 0;
    device->releaseInternalRef();
}

GlTextureCore* glTextureCoreOf(IDirect3DBaseTexture9* texture) {
    if (auto* flat = dynamic_cast<GlTexture*>(texture)) return &flat->core();
    if (auto* volume = dynamic_cast<GlVolumeTexture*>(texture)) return &volume->core();
    return nullptr;
}

HRESULT GlTexture::create(GlDevice* device, UINT Width, UINT Height, UINT Levels, DWORD Usage,
                          D3DFORMAT Format, D3DPOOL Pool, HANDLE* pSharedHandle,
                          IDirect3DTexture9** ppTexture) {
    GlTextureCore core;
    HRESULT result = createTextureStorage(device, GL_TEXTURE_2D, Width, Height, 1, Levels, Usage, Format,
                                          Pool, pSharedHandle, &core);
    if (FAILED(result)) return result;
    GlTexture* texture = new GlTexture();
    texture->core_ = core;
    for (UINT level = 0; level < core.levels; ++level)
        texture->surfaces_.push_back(GlSurface::createLevel(texture, level));
    device->checkGlErrors("CreateTexture");
    *ppTexture = texture;
    return D3D_OK;
}

HRESULT GlTexture::GetDevice(IDirect3DDevice9** ppDevice) {
    if (!ppDevice) return D3DERR_INVALIDCALL;
    core_.device->AddRef();
    *ppDevice = core_.device;
    return D3D_OK;
}

HRESULT GlTexture::GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) {
    if (!pDesc || Level >= core_.levels) return D3DERR_INVALIDCALL;
    return surfaces_[Level]->GetDesc(pDesc);
}

HRESULT GlTexture::GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel) {
    if (!ppSurfaceLevel) return D3DERR_INVALIDCALL;
    *ppSurfaceLevel = nullptr;
    if (Level >= core_.levels) return D3DERR_INVALIDCALL;
    surfaces_[Level]->AddRef();
    *ppSurfaceLevel = surfaces_[Level];
    return D3D_OK;
}

void GlTexture::lastReferenceGone() {
    core_.device->makeCurrent();
    for (GlSurface* surface : surfaces_) surface->destroyLevel();
    surfaces_.clear();
    deleteTextureStorage(&core_);
    delete this;
}
