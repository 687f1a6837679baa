// The fake shader compiler, texture shader and texture fills.
#include <cstring>

#include "fake/trace.h"
#include "gfx/fake/fake_device.h"
#include "gfx/fake/fake_state.h"

FakeBuffer::FakeBuffer(const std::string& kind, const std::string& text)
    : FakeInterface(kind), text(text), storage(text.size() / sizeof(DWORD) + 1, 0) {
    memcpy(storage.data(), text.c_str(), text.size());
}

LPVOID FakeBuffer::GetBufferPointer() {
    traceMethod("GetBufferPointer()", "");
    return storage.data();
}

DWORD FakeBuffer::GetBufferSize() {
    traceMethod("GetBufferSize()", std::to_string(text.size() + 1));
    return (DWORD)text.size() + 1;
}

HRESULT FakeTextureShader::GetFunction(ID3DXBuffer** out) {
    if (!out) {
        traceMethod("GetFunction()", resultText(D3DERR_INVALIDCALL));
        return D3DERR_INVALIDCALL;
    }
    *out = makeFakeObject<FakeBuffer>("buffer", source);
    traceMethod("GetFunction()", "0 -> " + nameOf(*out));
    return D3D_OK;
}

FakeBuffer* byteCodeBufferAt(const DWORD* function) {
    if (!function) {
        return nullptr;
    }
    for (auto& object : fakeDirect3D().objects) {
        auto* buffer = dynamic_cast<FakeBuffer*>(object.get());
        if (buffer && buffer->storage.data() == function) {
            return buffer;
        }
    }
    return nullptr;
}

static std::string pointerGiven(const void* pointer) { return pointer ? "&" : "null"; }

HRESULT WINAPI D3DXCompileShaderFromFileA(LPCSTR file, const D3DXMACRO* defines, LPD3DXINCLUDE include,
                                          LPCSTR entryPoint, LPCSTR profile, DWORD flags, LPD3DXBUFFER* byteCode,
                                          LPD3DXBUFFER* messages, LPD3DXCONSTANTTABLE* table) {
    std::string call = "D3DXCompileShaderFromFileA(" + quoted(file) + ", " + pointerGiven(defines) + ", " +
                       pointerGiven(include) + ", " + quoted(entryPoint) + ", " + quoted(profile) + ", " +
                       hexNumber(flags) + ", " + pointerGiven(byteCode) + ", " + pointerGiven(messages) + ", " +
                       pointerGiven(table) + ")";
    if (byteCode) {
        *byteCode = nullptr;
    }
    if (messages) {
        *messages = nullptr;
    }
    if (table) {
        *table = nullptr;
    }
    auto script = fakeDirect3D().compiles.find(entryPoint ? entryPoint : "");
    HRESULT result = script != fakeDirect3D().compiles.end() ? script->second.result : D3D_OK;
    bool nullByteCode = false;
    if (auto scripted = scriptedResult("D3DXCompileShaderFromFileA")) {
        result = *scripted;
        nullByteCode = true;
    }
    if (!file || !entryPoint || !profile || !byteCode) {
        result = D3DERR_INVALIDCALL;
    }
    if (result == D3D_OK && !nullByteCode) {
        *byteCode = makeFakeObject<FakeBuffer>("buffer", std::string(entryPoint) + "/" + profile);
    }
    if (messages && script != fakeDirect3D().compiles.end() && script->second.messages) {
        *messages = makeFakeObject<FakeBuffer>("buffer", *script->second.messages);
    }
    traceLine(call + " = " + resultText(result) + " -> " + nameOf(byteCode ? *byteCode : nullptr) + ", " +
              nameOf(messages ? *messages : nullptr));
    return result;
}

HRESULT WINAPI D3DXCreateTextureShader(const DWORD* function, LPD3DXTEXTURESHADER* out) {
    if (out) {
        *out = nullptr;
    }
    FakeBuffer* code = byteCodeBufferAt(function);
    std::string source = code ? code->text : "unknown code";
    HRESULT result = D3D_OK;
    if (auto scripted = scriptedResult("D3DXCreateTextureShader")) {
        result = *scripted;
    } else if (!out || !code || source.find("/tx_") == std::string::npos) {
        result = D3DERR_INVALIDCALL;
    } else {
        *out = makeFakeObject<FakeTextureShader>(source);
    }
    traceLine("D3DXCreateTextureShader(" + source + ") = " + resultText(result) + " -> " +
              nameOf(out ? *out : nullptr));
    if (code && code->released()) {
        recordingFault("D3DXCreateTextureShader read the code of the released " + code->name());
    }
    return result;
}

// Row by row from the top-left texel, every level, as the platform's fill
// does; the values of level 0 are kept for the tests.
static void fillLevels(FakeTexture* texture, LPD3DXFILL2D callback, LPVOID data) {
    const TextureShape& shape = texture->shape;
    texture->texels.assign((size_t)shape.width * shape.height, D3DXVECTOR4{});
    for (UINT level = 0; level < shape.levels; ++level) {
        UINT width = levelSize(shape.width, level);
        UINT height = levelSize(shape.height, level);
        D3DXVECTOR2 size = {1.0f / width, 1.0f / height};
        for (UINT y = 0; y < height; ++y) {
            for (UINT x = 0; x < width; ++x) {
                D3DXVECTOR2 centre = {(x + 0.5f) / width, (y + 0.5f) / height};
                D3DXVECTOR4 value = {};
                callback(&value, &centre, &size, data);
                ++texture->fillCalls;
                if (level == 0) {
                    texture->texels[(size_t)y * width + x] = value;
                }
            }
        }
    }
}

HRESULT WINAPI D3DXFillTexture(LPDIRECT3DTEXTURE9 texture, LPD3DXFILL2D callback, LPVOID data) {
    auto* recorded = dynamic_cast<FakeTexture*>(fakeObjectOf(texture));
    // NOTE: tests on Windows show D3DXFillTexture succeeding on default-pool
    // textures, render targets among them (Wine's d3dx9 texture tests,
    // test_D3DXFillTexture).
    bool valid = recorded && callback;
    HRESULT result = valid ? scriptedResult("D3DXFillTexture").value_or(D3D_OK) : D3DERR_INVALIDCALL;
    traceLine("D3DXFillTexture(" + nameOf(texture) + ", " + (callback ? "callback" : "null") + ", " + nameOf(data) +
              ") = " + resultText(result));
    if (recorded && recorded->released()) {
        recordingFault("D3DXFillTexture on the released " + recorded->name());
    }
    if (valid && result == D3D_OK) {
        fillLevels(recorded, callback, data);
    }
    return result;
}

HRESULT WINAPI D3DXFillVolumeTextureTX(LPDIRECT3DVOLUMETEXTURE9 volume, LPD3DXTEXTURESHADER shader) {
    FakeObject* recordedVolume = fakeObjectOf(volume);
    FakeObject* recordedShader = fakeObjectOf(shader);
    bool valid = recordedVolume && recordedShader;
    HRESULT result = valid ? scriptedResult("D3DXFillVolumeTextureTX").value_or(D3D_OK) : D3DERR_INVALIDCALL;
    traceLine("D3DXFillVolumeTextureTX(" + nameOf(volume) + ", " + nameOf(shader) + ") = " + resultText(result));
    for (FakeObject* used : {recordedVolume, recordedShader}) {
        if (used && used->released()) {
            recordingFault("D3DXFillVolumeTextureTX on the released " + used->name());
        }
    }
    return result;
}

HRESULT WINAPI D3DXSaveSurfaceToFileA(LPCSTR file, D3DXIMAGE_FILEFORMAT format, LPDIRECT3DSURFACE9 surface,
                                      const PALETTEENTRY* palette, const RECT* rect) {
    auto* recorded = dynamic_cast<FakeSurface*>(fakeObjectOf(surface));
    bool valid = file && recorded;
    HRESULT result = valid ? scriptedResult("D3DXSaveSurfaceToFileA").value_or(D3D_OK) : D3DERR_INVALIDCALL;
    traceLine("D3DXSaveSurfaceToFileA(" + std::string(file ? file : "null") + ", " + std::to_string(format) + ", " +
              nameOf(surface) + ", " + nameOf(palette) + ", " + nameOf(rect) + ") = " + resultText(result));
    if (recorded && recorded->released()) {
        recordingFault("D3DXSaveSurfaceToFileA on the released " + recorded->name());
    }
    return result;
}
