// What the tests read of the recorded state, without tracing.
#include "gfx/fake/fake_d3d9.h"
#include "gfx/fake/fake_device.h"
#include "gfx/fake/fake_state.h"

IDirect3DDevice9* recordedDevice() { return fakeDirect3D().lastDevice; }

IDirect3DBaseTexture9* recordedBoundTexture(DWORD stage) {
    FakeDevice* device = fakeDirect3D().lastDevice;
    return device && isTextureStage(stage) ? device->textures[stage] : nullptr;
}

DWORD recordedSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type) {
    FakeDevice* device = fakeDirect3D().lastDevice;
    bool valid = device && isSamplerState(sampler, type);
    return valid ? device->samplerStates[sampler][type] : 0xFFFFFFFF;
}

IDirect3DSurface9* recordedRenderTarget() {
    return fakeDirect3D().lastDevice ? fakeDirect3D().lastDevice->renderTarget : nullptr;
}

IDirect3DPixelShader9* recordedPixelShader() {
    return fakeDirect3D().lastDevice ? fakeDirect3D().lastDevice->pixelShader : nullptr;
}

IDirect3DSurface9* recordedBackBuffer() {
    return fakeDirect3D().lastDevice ? fakeDirect3D().lastDevice->backBuffer : nullptr;
}

const D3DPRESENT_PARAMETERS* recordedPresentParametersAddress() { return fakeDirect3D().lastPresentParameters; }

std::vector<float> recordedConstantUpload() {
    return fakeDirect3D().lastDevice ? fakeDirect3D().lastDevice->lastConstantUpload : std::vector<float>{};
}

std::vector<float> recordedDrawVertices() {
    return fakeDirect3D().lastDevice ? fakeDirect3D().lastDevice->lastDrawVertices : std::vector<float>{};
}

RecordedTextureDesc recordedTextureDesc(IDirect3DBaseTexture9* texture) {
    FakeObject* object = fakeObjectOf(texture);
    const TextureShape* shape = nullptr;
    if (auto* flat = dynamic_cast<FakeTexture*>(object)) {
        shape = &flat->shape;
    } else if (auto* volume = dynamic_cast<FakeVolumeTexture*>(object)) {
        shape = &volume->shape;
    }
    if (!shape) {
        return RecordedTextureDesc{};
    }
    return {shape->width, shape->height, shape->depth, shape->levels, shape->usage, shape->format, shape->pool};
}

D3DXVECTOR4 recordedTexel(IDirect3DTexture9* texture, UINT x, UINT y) {
    auto* recorded = dynamic_cast<FakeTexture*>(fakeObjectOf(texture));
    if (!recorded || recorded->texels.empty() || x >= recorded->shape.width || y >= recorded->shape.height) {
        return D3DXVECTOR4{};
    }
    return recorded->texels[(size_t)y * recorded->shape.width + x];
}

int recordedFillCalls(IDirect3DTexture9* texture) {
    auto* recorded = dynamic_cast<FakeTexture*>(fakeObjectOf(texture));
    return recorded ? recorded->fillCalls : 0;
}

std::string recordedShaderSource(IUnknown* shader) {
    FakeObject* object = fakeObjectOf(shader);
    if (auto* pixel = dynamic_cast<FakePixelShader*>(object)) {
        return pixel->source;
    }
    if (auto* texture = dynamic_cast<FakeTextureShader*>(object)) {
        return texture->source;
    }
    return "";
}
