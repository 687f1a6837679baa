#include "gfx/gl/device_access.h"

#include "gfx/gl/device.h"
#include "gfx/gl/surface.h"
#include "gfx/gl/texture.h"

bool glTextureInfoOf(IDirect3DBaseTexture9* texture, GlTextureInfo* out) {
    const GlTextureCore* core = texture ? glTextureCoreOf(texture) : nullptr;
    if (!core || !out) return false;
    out->name = core->name;
    out->target = core->target;
    out->format = core->format->format;
    out->width = core->width;
    out->height = core->height;
    out->depth = core->depth;
    out->levels = core->levels;
    return true;
}

bool makeTextureDeviceCurrent(IDirect3DBaseTexture9* texture) {
    const GlTextureCore* core = texture ? glTextureCoreOf(texture) : nullptr;
    return core && core->device->makeCurrent();
}

void forgetBoundGlState(IDirect3DBaseTexture9* texture) {
    const GlTextureCore* core = texture ? glTextureCoreOf(texture) : nullptr;
    if (core) core->device->forgetBoundGlState();
}

bool glSurfaceMemoryOf(IDirect3DSurface9* surface, GlSurfaceMemory* out) {
    GlSurface* memorySurface = surface ? glSurfaceOf(surface) : nullptr;
    if (!memorySurface || memorySurface->memory().empty()) return false;
    out->format = memorySurface->format()->format;
    out->width = memorySurface->width();
    out->height = memorySurface->height();
    out->pitch = memorySurface->width() * memorySurface->format()->bytesPerTexel;
    out->bits = memorySurface->memory().data();
    return true;
}
