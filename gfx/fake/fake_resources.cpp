// Surfaces, textures, volume textures and pixel shaders: they answer their
// own questions and belong to the device that made them.
#include <cstring>

#include "fake/trace.h"
#include "gfx/common/d3d9_rules.h"
#include "gfx/fake/fake_device.h"
#include "gfx/fake/fake_state.h"

static HRESULT answerDevice(FakeObject* asker, FakeDevice* device, IDirect3DDevice9** out) {
    if (!out) {
        asker->traceMethod("GetDevice()", resultText(D3DERR_INVALIDCALL));
        return D3DERR_INVALIDCALL;
    }
    *out = device;
    asker->traceMethod("GetDevice()", "0 -> " + nameOf(device));
    device->takeReference();
    return D3D_OK;
}

HRESULT FakeSurface::GetDevice(IDirect3DDevice9** out) { return answerDevice(this, device, out); }

D3DRESOURCETYPE FakeSurface::GetType() {
    traceMethod("GetType()", std::to_string(D3DRTYPE_SURFACE));
    return D3DRTYPE_SURFACE;
}

HRESULT FakeSurface::GetDesc(D3DSURFACE_DESC* out) {
    if (out) {
        *out = desc;
    }
    HRESULT result = out ? D3D_OK : D3DERR_INVALIDCALL;
    traceMethod("GetDesc()", resultText(result));
    return result;
}

HRESULT FakeTexture::GetDevice(IDirect3DDevice9** out) { return answerDevice(this, device, out); }

D3DRESOURCETYPE FakeTexture::GetType() {
    traceMethod("GetType()", std::to_string(D3DRTYPE_TEXTURE));
    return D3DRTYPE_TEXTURE;
}

DWORD FakeTexture::GetLevelCount() {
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

HRESULT FakeTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* out) {
    bool valid = out && level < shape.levels;
    if (valid) *out = levelDescOf(shape, level);
    HRESULT result = valid ? D3D_OK : D3DERR_INVALIDCALL;
    traceMethod("GetLevelDesc(" + std::to_string(level) + ")", resultText(result));
    return result;
}

HRESULT FakeTexture::GetSurfaceLevel(UINT level, IDirect3DSurface9** out) {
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
                surfaceLevels.push_back(makeFakeObject<FakeSurface>(device, levelDescOf(shape, made)));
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

HRESULT FakeVolumeTexture::GetDevice(IDirect3DDevice9** out) { return answerDevice(this, device, out); }

D3DRESOURCETYPE FakeVolumeTexture::GetType() {
    traceMethod("GetType()", std::to_string(D3DRTYPE_VOLUMETEXTURE));
    return D3DRTYPE_VOLUMETEXTURE;
}

DWORD FakeVolumeTexture::GetLevelCount() {
    traceMethod("GetLevelCount()", std::to_string(shape.levels));
    return shape.levels;
}

HRESULT FakeVolumeTexture::GetLevelDesc(UINT level, D3DVOLUME_DESC* out) {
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

HRESULT FakePixelShader::GetDevice(IDirect3DDevice9** out) { return answerDevice(this, device, out); }

HRESULT FakePixelShader::GetFunction(void* data, UINT* size) {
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
