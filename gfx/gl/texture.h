// 2D textures, and what 2D and volume textures share: one GL texture object
// with its whole level chain allocated at creation.
#pragma once

#include <vector>

#include "gfx/d3d9.h"
#include "gfx/gl/com_object.h"
#include "gfx/gl/format_table.h"
#include "gfx/gl/gl_api.h"

class GlDevice;
class GlSurface;

struct GlTextureCore {
    GlDevice* device = nullptr;
    GLuint name = 0;
    GLenum target = 0;  // GL_TEXTURE_2D or GL_TEXTURE_3D
    const GlFormat* format = nullptr;
    UINT width = 0, height = 0, depth = 1;
    UINT levels = 0;
    DWORD usage = 0;
    D3DPOOL pool = D3DPOOL_DEFAULT;
};

// Checks what CreateTexture and CreateVolumeTexture share, fills in the
// level count and allocates the GL storage. D3D_OK or the failure code.
HRESULT createTextureStorage(GlDevice* device, GLenum target, UINT width, UINT height, UINT depth, UINT levels,
                             DWORD usage, D3DFORMAT format, D3DPOOL pool, HANDLE* sharedHandle, GlTextureCore* out);
void deleteTextureStorage(GlTextureCore* core);

// Null when texture is not one of this layer's textures.
GlTextureCore* glTextureCoreOf(IDirect3DBaseTexture9* texture);

class GlTexture final : public GlObject<IDirect3DTexture9> {
public:
    static HRESULT create(GlDevice* device, UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format,
                          D3DPOOL Pool, HANDLE* pSharedHandle, IDirect3DTexture9** ppTexture);

    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
    DWORD GetLevelCount() override { return core_.levels; }
    HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
    HRESULT GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel) override;

    GlTextureCore& core() { return core_; }

private:
    GlTexture() = default;
    ~GlTexture() override = default;
    void lastReferenceGone() override;

    GlTextureCore core_;
    std::vector<GlSurface*> surfaces_;
};
