#include "resources/targets_and_textures.h"

#include "resources/graphics_context.h"
#include "resources/noise_generator.h"
#include "resources/resource_set.h"

static const UINT sceneWidth = 1280;
static const UINT sceneHeight = 1024;
static const UINT noiseSize = 64;

static void buildSceneTarget(IDirect3DDevice9* device) {
    device->CreateTexture(sceneWidth, sceneHeight, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A32B32G32R32F, D3DPOOL_DEFAULT,
                          &resourceSet.sceneTexture, NULL);
    if (resourceSet.sceneTexture) {
        resourceSet.sceneTexture->GetSurfaceLevel(0, &resourceSet.sceneSurface);
    }
}

static void buildNoiseTexture(IDirect3DDevice9* device) {
    device->CreateTexture(noiseSize, noiseSize, 1, 0, D3DFMT_A32B32G32R32F, D3DPOOL_MANAGED, &resourceSet.noiseTexture,
                          NULL);
    if (resourceSet.noiseTexture) {
        D3DXFillTexture(resourceSet.noiseTexture, fillNoiseTexel, NULL);
    }
    // A missing texture only leaves the stage empty.
    device->SetTexture(1, resourceSet.noiseTexture);
}

static void buildNoiseVolume(IDirect3DDevice9* device) {
    // Level count 0: the full chain down to 1 x 1 x 1.
    device->CreateVolumeTexture(noiseSize, noiseSize, noiseSize, 0, 0, D3DFMT_L16, D3DPOOL_MANAGED,
                                &resourceSet.noiseVolume, NULL);
    if (resourceSet.noiseVolume) {
        D3DXFillVolumeTextureTX(resourceSet.noiseVolume, resourceSet.volumeTextureShader);
    }
    device->SetTexture(2, resourceSet.noiseVolume);
}

static void setAddressModes(IDirect3DDevice9* device) {
    // NOTE: the volume's w stays at the device's initial WRAP; the WRAP pairs
    // equal the initial values and are set all the same.
    device->SetSamplerState(2, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR);
    device->SetSamplerState(2, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR);
    device->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetSamplerState(1, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
}

void buildTargetsAndTextures() {
    IDirect3DDevice9* device = graphicsContext.device;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &resourceSet.backBufferSurface);
    buildSceneTarget(device);
    buildNoiseTexture(device);
    buildNoiseVolume(device);
    setAddressModes(device);
}
