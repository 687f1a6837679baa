// What the tests read of the recorded state, without tracing.
#include "gfx/recording/recording.h"
#include "gfx/recording/recording_device.h"
#include "gfx/recording/recording_state.h"

IDirect3DDevice9* recordedDevice() { return recording().lastDevice; }

IDirect3DBaseTexture9* recordedBoundTexture(DWORD stage) {
    RecordingDevice* device = recording().lastDevice;
    return device && isTextureStage(stage) ? device->textures[stage] : nullptr;
}

DWORD recordedSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type) {
    RecordingDevice* device = recording().lastDevice;
    bool valid = device && isSamplerState(sampler, type);
    return valid ? device->samplerStates[sampler][type] : 0xFFFFFFFF;
}

IDirect3DSurface9* recordedRenderTarget() {
    return recording().lastDevice ? recording().lastDevice->renderTarget : nullptr;
}

IDirect3DPixelShader9* recordedPixelShader() {
    return recording().lastDevice ? recording().lastDevice->pixelShader : nullptr;
}

IDirect3DSurface9* recordedBackBuffer() {
    return recording().lastDevice ? recording().lastDevice->backBuffer : nullptr;
}

const D3DPRESENT_PARAMETERS* recordedPresentParametersAddress() { return recording().lastPresentParameters; }

std::vector<float> recordedConstantUpload() {
    return recording().lastDevice ? recording().lastDevice->lastConstantUpload : std::vector<float>{};
}

std::vector<float> recordedDrawVertices() {
    return recording().lastDevice ? recording().lastDevice->lastDrawVertices : std::vector<float>{};
}

RecordedTextureDesc recordedTextureDesc(IDirect3DBaseTexture9* texture) {
    RecordedObject* object = recordedObjectOf(texture);
    const TextureShape* shape = nullptr;
    if (auto* flat = dynamic_cast<RecordingTexture*>(object)) {
        shape = &flat->shape;
    } else if (auto* volume = dynamic_cast<RecordingVolumeTexture*>(object)) {
        shape = &volume->shape;
    }
    if (!shape) {
        return RecordedTextureDesc{};
    }
    return {shape->width, shape->height, shape->depth, shape->levels, shape->usage, shape->format, shape->pool};
}

D3DXVECTOR4 recordedTexel(IDirect3DTexture9* texture, UINT x, UINT y) {
    auto* recorded = dynamic_cast<RecordingTexture*>(recordedObjectOf(texture));
    if (!recorded || recorded->texels.empty() || x >= recorded->shape.width || y >= recorded->shape.height) {
        return D3DXVECTOR4{};
    }
    return recorded->texels[(size_t)y * recorded->shape.width + x];
}

int recordedFillCalls(IDirect3DTexture9* texture) {
    auto* recorded = dynamic_cast<RecordingTexture*>(recordedObjectOf(texture));
    return recorded ? recorded->fillCalls : 0;
}

std::string recordedShaderSource(IUnknown* shader) {
    RecordedObject* object = recordedObjectOf(shader);
    if (auto* pixel = dynamic_cast<RecordingPixelShader*>(object)) {
        return pixel->source;
    }
    if (auto* texture = dynamic_cast<RecordingTextureShader*>(object)) {
        return texture->source;
    }
    return "";
}
