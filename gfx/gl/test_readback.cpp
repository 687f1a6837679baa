#include "gfx/gl/test_readback.h"

#include "gfx/gl/device.h"
#include "gfx/gl/surface.h"
#include "gfx/gl/texture.h"

namespace {

// GL reads raw channels; what a shader sees goes through the swizzle.
void applySwizzle(const GLint swizzle[4], std::vector<float>* rgba) {
    for (size_t texel = 0; texel + 3 < rgba->size(); texel += 4) {
        float raw[4] = {(*rgba)[texel], (*rgba)[texel + 1], (*rgba)[texel + 2], (*rgba)[texel + 3]};
        for (int c = 0; c < 4; ++c) {
            switch (swizzle[c]) {
            case GL_RED: (*rgba)[texel + c] = raw[0]; break;
            case GL_GREEN: (*rgba)[texel + c] = raw[1]; break;
            case GL_BLUE: (*rgba)[texel + c] = raw[2]; break;
            case GL_ALPHA: (*rgba)[texel + c] = raw[3]; break;
            case GL_ONE: (*rgba)[texel + c] = 1.0f; break;
            default: (*rgba)[texel + c] = 0.0f; break;
            }
        }
    }
}

}  // namespace

bool readSurfacePixels(IDirect3DSurface9* surface, std::vector<float>* rgba) {
    GlSurface* target = surface ? glSurfaceOf(surface) : nullptr;
    if (!target || !target->isRenderTarget()) return false;
    IDirect3DDevice9* owner = nullptr;
    target->GetDevice(&owner);
    GlDevice* device = glDeviceOf(owner);
    bool current = device->makeCurrent();
    // The back buffer's pixels may be in the window.
    if (current && !target->container()) device->prepareBackBufferRead();
    owner->Release();
    if (!current) return false;
    rgba->assign(size_t(target->width()) * target->height() * 4, 0.0f);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target->framebuffer());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, GLsizei(target->width()), GLsizei(target->height()), GL_RGBA, GL_FLOAT, rgba->data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    applySwizzle(target->format()->swizzle, rgba);
    return glGetError() == GL_NO_ERROR;
}

bool readTextureLevel(IDirect3DBaseTexture9* texture, UINT level, std::vector<float>* rgba) {
    GlTextureCore* core = texture ? glTextureCoreOf(texture) : nullptr;
    if (!core || level >= core->levels || !core->device->makeCurrent()) return false;
    size_t texels =
        size_t(levelSize(core->width, level)) * levelSize(core->height, level) * levelSize(core->depth, level);
    rgba->assign(texels * 4, 0.0f);
    core->device->forgetBoundGlState();
    glBindTexture(core->target, core->name);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The texture's swizzle does not apply to glGetTexImage.
    glGetTexImage(core->target, GLint(level), GL_RGBA, GL_FLOAT, rgba->data());
    glBindTexture(core->target, 0);
    applySwizzle(core->format->swizzle, rgba);
    return glGetError() == GL_NO_ERROR;
}

bool backBufferIsInWindow(IDirect3DDevice9* device) {
    GlDevice* gl = device ? glDeviceOf(device) : nullptr;
    return gl && gl->backBufferInWindow();
}
