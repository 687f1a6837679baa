#include "tools/frame_targets.h"

bool openFrameTargets(FrameTargets* targets, IDirect3DDevice9* device, IDirect3DSurface9* backBuffer) {
    D3DSURFACE_DESC desc = {};
    if (!backBuffer || FAILED(backBuffer->GetDesc(&desc))) return false;
    for (int i = 0; i < 2; ++i) {
        if (FAILED(device->CreateTexture(desc.Width, desc.Height, 1, D3DUSAGE_RENDERTARGET, desc.Format,
                                         D3DPOOL_DEFAULT, &targets->textures[i], NULL)) ||
            FAILED(targets->textures[i]->GetSurfaceLevel(0, &targets->surfaces[i])))
            return false;
    }
    return true;
}

IDirect3DSurface9* frameTarget(const FrameTargets& targets, long frame) { return targets.surfaces[frame % 2]; }

void closeFrameTargets(FrameTargets* targets) {
    for (int i = 0; i < 2; ++i) {
        if (targets->surfaces[i]) targets->surfaces[i]->Release();
        if (targets->textures[i]) targets->textures[i]->Release();
        targets->surfaces[i] = NULL;
        targets->textures[i] = NULL;
    }
}
