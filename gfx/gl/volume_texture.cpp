#include "gfx/gl/volume_texture.h"

#include "gfx/gl/device.h"

HRESULT GlVolumeTexture::create(GlDevice* device, UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage,
                                D3DFORMAT Format, D3DPOOL Pool, HANDLE* pSharedHandle,
                                IDirect3DVolumeTexture9** ppVolumeTexture) {
    GlTextureCore core;
    HRESULT result = createTextureStorage(device, GL_TEXTURE_3D, Width, Height, Depth, Levels, Usage, Format, Pool,
                                          pSharedHandle, &core);
    if (FAILED(result)) return result;
    GlVolumeTexture* texture = new GlVolumeTexture();
    texture->core_ = core;
    device->checkGlErrors("CreateVolumeTexture");
    *ppVolumeTexture = texture;
    return D3D_OK;
}

HRESULT GlVolumeTexture::GetDevice(IDirect3DDevice9** ppDevice) {
    if (!ppDevice) return D3DERR_INVALIDCALL;
    core_.device->AddRef();
    *ppDevice = core_.device;
    return D3D_OK;
}

HRESULT GlVolumeTexture::GetLevelDesc(UINT Level, D3DVOLUME_DESC* pDesc) {
    if (!pDesc || Level >= core_.levels) return D3DERR_INVALIDCALL;
    pDesc->Format = core_.format->format;
    pDesc->Type = D3DRTYPE_VOLUME;
    pDesc->Usage = core_.usage;
    pDesc->Pool = core_.pool;
    pDesc->Width = levelSize(core_.width, Level);
    pDesc->Height = levelSize(core_.height, Level);
    pDesc->Depth = levelSize(core_.depth, Level);
    return D3D_OK;
}

void GlVolumeTexture::lastReferenceGone() {
    deleteTextureStorage(&core_);
    delete this;
}
