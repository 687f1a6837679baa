// The eight device resources of one load, each null or holding one reference.
#pragma once

#include "gfx/d3d9.h"
#include "gfx/d3dx9.h"

struct ResourceSet {
    IDirect3DPixelShader9* scenePixelShader;
    IDirect3DPixelShader9* finalPixelShader;
    ID3DXTextureShader* volumeTextureShader;
    IDirect3DTexture9* sceneTexture;
    IDirect3DSurface9* sceneSurface;
    IDirect3DSurface9* backBufferSurface;
    IDirect3DTexture9* noiseTexture;
    IDirect3DVolumeTexture9* noiseVolume;
};

extern ResourceSet resourceSet;

// Gives up the program's references only: nothing is unbound from the device.
// Harmless to call again.
void releaseResources();
