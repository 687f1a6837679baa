// Surfaces, textures, volume textures and pixel shaders: they answer their
// own questions and belong to the device that made them.
#include <cstring>

#include "fake/trace.h"
#include "gfx/common/d3d9_rules.h"
#include "gfx/recording/recording_device.h"
#include "gfx/recording/recording_state.h"

static HRESULT answerDevice(RecordedObject* asker, RecordingDevice* device, IDirect3DDevice9** out) {
    if (!out) {
        asker->traceMethod("GetDevice()", resultText(D3DERR_INVALIDCALL));
        return D3DERR_INVALIDCALL;
    }
    *out = device;
    asker->traceMethod("GetDevice()", "0 -> " + nameOf(device));
    device->takeReference();
    return D3D_OK;
}

HRESULT RecordingSurface::GetDevice(IDirect3DDevice9** out) { return answerDevice(this, device, out); }

D3DRESOURCETYPE RecordingSurface::GetType() {
    traceMethod("GetType()", std::to_string(D3DRTYPE_SURFACE));
    return D3DRTYPE_SURFACE;
}

HRESULT RecordingSurface::GetDesc(D3DSURFACE_DESC* out) {
    if (out) {
        *out = desc;
    }
    HRESULT result = out ? D3D_OK : D3DERR_INVALIDCALL;
    traceMethod("GetDesc()", resultText(result));
    return result;
}

HRESULT RecordingTexture::GetDevice(IDirect3DDevice9** out) { return answerDevice(this, device, out); }

D3DRESOURCETYPE RecordingTexture::GetType() {
    traceMethod("GetType()", std::to_string(D3DRTYPE_TEXTURE));
    return D3DRTYPE_TEXTURE;
}

DWORD RecordingTexture::GetLevelCount() {
    traceMethod("GetLevelCount()", std::to_string(shape.levels));
    return shape.levels;
}

// What a level of the texture is as a surface: the description GetLevelDesc
// gives and the one its surface answers with.
static D3DSURFACE_DESC levelDescOf(const TextureShape& shape, UINT level) {
    return {shape.format,
            D3DRTYPE_SURFACE,
            shape.usage,
            shape.pool,
            D3DMULTISAMPLE_NONE,
            0,
            levelSize(shape.width, level),
            levelSize(shape.height, level)};
}

HRESULT RecordingTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* out) {
    bool valid = out && level < shape.levels;
    if (valid) *out = levelDescOf(shape, level);
    HRESULT result = valid ? D3D_OK : D3DERR_INVALIDCALL;
    traceMethod("GetLevelDesc(" + std::to_string(level) + ")", resultText(result));
    return result;
}

HRESULT RecordingTexture::GetSurfaceLevel(UINT level, IDirect3DSurface9** out) {
    if (out) {
        *out = nullptr;
    }
    HRESULT result = D3D_OK;
    if (auto scripted = scriptedResult("GetSurfaceLevel")) {
        result = *scripted;
    } else if (!out || level >= shape.levels) {
        result = D3DERR_INVALIDCALL;
    } else {
        if (surfaceLevels.empty()) {
            for (UINT made = 0; made < shape.levels; ++made) {
                surfaceLevels.push_back(makeRecorded<RecordingSurface>(device, levelDescOf(shape, made)));
            }
        }
        *out = surfaceLevels[level];
    }
    traceMethod("GetSurfaceLevel(" + std::to_string(level) + ")",
                resultText(result) + " -> " + nameOf(out ? *out : nullptr));
    if (out && *out) {
        surfaceLevels[level]->takeReference();
    }
    return result;
}

HRESULT RecordingVolumeTexture::GetDevice(IDirect3DDevice9** out) { return answerDevice(this, device, out); }

D3DRESOURCETYPE RecordingVolumeTexture::GetType() {
    traceMethod("GetType()", std::to_string(D3DRTYPE_VOLUMETEXTURE));
    return D3DRTYPE_VOLUMETEXTURE;
}

DWORD RecordingVolumeTexture::GetLevelCount() {
    traceMethod("GetLevelCount()", std::to_string(shape.levels));
    return shape.levels;
}

HRESULT RecordingVolumeTexture::GetLevelDesc(UINT level, D3DVOLUME_DESC* out) {
    bool valid = out && level < shape.levels;
    if (valid) {
        *out = {shape.format,
                D3DRTYPE_VOLUME,
                shape.usage,
                shape.pool,
                levelSize(shape.width, level),
                levelSize(shape.height, level),
                levelSize(shape.depth, level)};
    }
    HRESULT result = valid ? D3D_OK : D3DERR_INVALIDCALL;
    traceMethod("GetLevelDesc(" + std::to_string(level) + ")", resultText(result));
    return result;
}

HRESULT RecordingPixelShader::GetDevice(IDirect3DDevice9** out) { return answerDevice(this, device, out); }

HRESULT RecordingPixelShader::GetFunction(void* data, UINT* size) {
    if (!size) {
        traceMethod("GetFunction()", resultText(D3DERR_INVALIDCALL));
        return D3DERR_INVALIDCALL;
    }
    if (data) {
        memcpy(data, source.c_str(), source.size() + 1 < *size ? source.size() + 1 : *size);
    }
    *size = (UINT)source.size() + 1;
    traceMethod("GetFunction()", "0");
    return D3D_OK;
}
