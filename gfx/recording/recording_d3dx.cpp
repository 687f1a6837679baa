// The recording shader compiler, texture shader and texture fills.
#include <cstring>

#include "fake/trace.h"
#include "gfx/recording/recording_device.h"
#include "gfx/recording/recording_state.h"

RecordingBuffer::RecordingBuffer(const std::string& kind, const std::string& text)
    : Recorded(kind), text(text), storage(text.size() / sizeof(DWORD) + 1, 0) {
    memcpy(storage.data(), text.c_str(), text.size());
}

LPVOID RecordingBuffer::GetBufferPointer() {
    traceMethod("GetBufferPointer()", "");
    return storage.data();
}

DWORD RecordingBuffer::GetBufferSize() {
    traceMethod("GetBufferSize()", std::to_string(text.size() + 1));
    return (DWORD)text.size() + 1;
}

HRESULT RecordingTextureShader::GetFunction(ID3DXBuffer** out) {
    if (!out) {
        traceMethod("GetFunction()", resultText(D3DERR_INVALIDCALL));
        return D3DERR_INVALIDCALL;
    }
    *out = makeRecorded<RecordingBuffer>("buffer", source);
    traceMethod("GetFunction()", "0 -> " + nameOf(*out));
    return D3D_OK;
}

RecordingBuffer* byteCodeBufferAt(const DWORD* function) {
    if (!function) {
        return nullptr;
    }
    for (auto& object : recording().objects) {
        auto* buffer = dynamic_cast<RecordingBuffer*>(object.get());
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
    auto script = recording().compiles.find(entryPoint ? entryPoint : "");
    HRESULT result = script != recording().compiles.end() ? script->second.result : D3D_OK;
    bool nullByteCode = false;
    if (auto scripted = scriptedResult("D3DXCompileShaderFromFileA")) {
        result = *scripted;
        nullByteCode = true;
    }
    if (!file || !entryPoint || !profile || !byteCode) {
        result = D3DERR_INVALIDCALL;
    }
    if (result == D3D_OK && !nullByteCode) {
        *byteCode = makeRecorded<RecordingBuffer>("buffer", std::string(entryPoint) + "/" + profile);
    }
    if (messages && script != recording().compiles.end() && script->second.messages) {
        *messages = makeRecorded<RecordingBuffer>("buffer", *script->second.messages);
    }
    traceLine(call + " = " + resultText(result) + " -> " + nameOf(byteCode ? *byteCode : nullptr) + ", " +
              nameOf(messages ? *messages : nullptr));
    return result;
}

HRESULT WINAPI D3DXCreateTextureShader(const DWORD* function, LPD3DXTEXTURESHADER* out) {
    if (out) {
        *out = nullptr;
    }
    RecordingBuffer* code = byteCodeBufferAt(function);
    std::string source = code ? code->text : "unknown code";
    HRESULT result = D3D_OK;
    if (auto scripted = scriptedResult("D3DXCreateTextureShader")) {
        result = *scripted;
    } else if (!out || !code || source.find("/tx_") == std::string::npos) {
        result = D3DERR_INVALIDCALL;
    } else {
        *out = makeRecorded<RecordingTextureShader>(source);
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
static void fillLevels(RecordingTexture* texture, LPD3DXFILL2D callback, LPVOID data) {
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
    auto* recorded = dynamic_cast<RecordingTexture*>(recordedObjectOf(texture));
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
    RecordedObject* recordedVolume = recordedObjectOf(volume);
    RecordedObject* recordedShader = recordedObjectOf(shader);
    bool valid = recordedVolume && recordedShader;
    HRESULT result = valid ? scriptedResult("D3DXFillVolumeTextureTX").value_or(D3D_OK) : D3DERR_INVALIDCALL;
    traceLine("D3DXFillVolumeTextureTX(" + nameOf(volume) + ", " + nameOf(shader) + ") = " + resultText(result));
    for (RecordedObject* used : {recordedVolume, recordedShader}) {
        if (used && used->released()) {
            recordingFault("D3DXFillVolumeTextureTX on the released " + used->name());
        }
    }
    return result;
}

HRESULT WINAPI D3DXSaveSurfaceToFileA(LPCSTR file, D3DXIMAGE_FILEFORMAT format, LPDIRECT3DSURFACE9 surface,
                                      const PALETTEENTRY* palette, const RECT* rect) {
    auto* recorded = dynamic_cast<RecordingSurface*>(recordedObjectOf(surface));
    bool valid = file && recorded;
    HRESULT result = valid ? scriptedResult("D3DXSaveSurfaceToFileA").value_or(D3D_OK) : D3DERR_INVALIDCALL;
    traceLine("D3DXSaveSurfaceToFileA(" + std::string(file ? file : "null") + ", " + std::to_string(format) + ", " +
              nameOf(surface) + ", " + nameOf(palette) + ", " + nameOf(rect) + ") = " + resultText(result));
    if (recorded && recorded->released()) {
        recordingFault("D3DXSaveSurfaceToFileA on the released " + recorded->name());
    }
    return result;
}
