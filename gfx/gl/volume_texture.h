// Volume textures: one GL 3D texture with its level chain.
#pragma once

#include "gfx/gl/texture.h"

class GlVolumeTexture final : public GlObject<IDirect3DVolumeTexture9> {
public:
    static HRESULT create(GlDevice* device, UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage,
                          D3DFORMAT Format, D3DPOOL Pool, HANDLE* pSharedHandle,
                          IDirect3DVolumeTexture9** ppVolumeTexture);

    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
    D3DRESOURCETYPE GetType() override { return D3DRTYPE_VOLUMETEXTURE; }
    DWORD GetLevelCount() override { return core_.levels; }
    HRESULT GetLevelDesc(UINT Level, D3DVOLUME_DESC* pDesc) override;

    GlTextureCore& core() { return core_; }

private:
    GlVolumeTexture() = default;
    ~GlVolumeTexture() override = default;
    void lastReferenceGone() override;

    GlTextureCore core_;
};
