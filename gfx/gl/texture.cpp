#include "gfx/gl/texture.h"

#include "gfx/gl/device.h"
#include "gfx/gl/live_counts.h"
#include "gfx/gl/surface.h"
#include "gfx/gl/volume_texture.h"

namespace {

// Direct3D 9's rules first, then what this device can hold: the formats of
// its table and GL's largest texture.
HRESULT checkTextureArguments(const GlDevice& device, const TextureRequest& request, D3DFORMAT format) {
    HRESULT checked = checkTextureRequest(request);
    if (FAILED(checked)) return checked;
    const GlFormat* entry = glFormatOf(format);
    if (!entry || !(entry->uses & kFormatTexture)) return D3DERR_INVALIDCALL;
    if ((request.usage & D3DUSAGE_RENDERTARGET) && !(entry->uses & kFormatRenderTarget)) return D3DERR_INVALIDCALL;
    const GlFeatures& features = device.features();
    UINT limit = UINT(request.volume ? features.max3dTextureSize : features.maxTextureSize);
    if (request.width > limit || request.height > limit || request.depth > limit) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

}  // namespace

HRESULT createTextureStorage(GlDevice* device, GLenum target, UINT width, UINT height, UINT depth, UINT levels,
                             DWORD usage, D3DFORMAT format, D3DPOOL pool, HANDLE* sharedHandle, GlTextureCore* out) {
    const TextureRequest request = {width, height, depth, levels, usage, pool, sharedHandle, target == GL_TEXTURE_3D};
    HRESULT checked = checkTextureArguments(*device, request, format);
    if (FAILED(checked)) return checked;
    levels = levelCountOf(request);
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
                         GLsizei(levelSize(depth, level)), 0, core.format->pixelFormat, core.format->pixelType,
                         nullptr);
        else
            glTexImage2D(target, GLint(level), GLint(core.format->internalFormat), w, h, 0, core.format->pixelFormat,
                         core.format->pixelType, nullptr);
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

HRESULT GlTexture::create(GlDevice* device, UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format,
                          D3DPOOL Pool, HANDLE* pSharedHandle, IDirect3DTexture9** ppTexture) {
    GlTextureCore core;
    HRESULT result = createTextureStorage(device, GL_TEXTURE_2D, Width, Height, 1, Levels, Usage, Format, Pool,
                                          pSharedHandle, &core);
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
