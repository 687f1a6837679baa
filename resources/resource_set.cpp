#include "resources/resource_set.h"

ResourceSet resourceSet;

template <typename Interface>
static void releaseHandle(Interface*& handle) {
    if (handle) {
        handle->Release();
    }
    handle = NULL;
}

void releaseResources() {
    // NOTE: neither creation order nor its reverse; sceneTexture goes before
    // the surface taken from it, and the pixel shaders go last.
    releaseHandle(resourceSet.volumeTextureShader);
    releaseHandle(resourceSet.noiseVolume);
    releaseHandle(resourceSet.noiseTexture);
    releaseHandle(resourceSet.sceneTexture);
    releaseHandle(resourceSet.sceneSurface);
    releaseHandle(resourceSet.backBufferSurface);
    releaseHandle(resourceSet.scenePixelShader);
    releaseHandle(resourceSet.finalPixelShader);
}
