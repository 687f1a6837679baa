// One full reload of a shader file through our Direct3D 9 / D3DX9 layer, the
// calls of the program's load: the previous set released, three compiles,
// two pixel shaders and the texture shader created, the noise texture filled
// by the program's generator and the 64^3 L16 volume by the texture shader.
#pragma once

#include <string>

#include "gfx/d3d9.h"
#include "gfx/d3dx9.h"

struct LayerReloadSet {
    IDirect3DPixelShader9* scenePixelShader = nullptr;
    IDirect3DPixelShader9* finalPixelShader = nullptr;
    ID3DXTextureShader* volumeTextureShader = nullptr;
    IDirect3DTexture9* noiseTexture = nullptr;
    IDirect3DVolumeTexture9* noiseVolume = nullptr;
};

// False with the reason in *why; the set then holds what was made before
// the failing step.
bool reloadThroughLayer(IDirect3DDevice9* device, const std::string& shaderFile, LayerReloadSet* set, std::string* why);
void releaseLayerReloadSet(LayerReloadSet* set);

// The first frame with the new set, as the program's frame draws it: the
// scene shader into sceneSurface, the final shader from sceneTexture into
// backBuffer, Present.
void drawLayerFirstFrame(IDirect3DDevice9* device, const LayerReloadSet& set, IDirect3DTexture9* sceneTexture,
                         IDirect3DSurface9* sceneSurface, IDirect3DSurface9* backBuffer);
