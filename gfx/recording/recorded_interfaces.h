// Internal to gfx/recording: the recorded implementations of the interfaces.
#pragma once

#include <string>
#include <vector>

#include "gfx/d3dx9.h"
#include "gfx/recording/recorded_object.h"

class RecordingDevice;

class RecordingDirect3D final : public Recorded<IDirect3D9> {
public:
    RecordingDirect3D() : Recorded("direct3d") {}
    UINT GetAdapterCount() override;
    HRESULT CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                         D3DPRESENT_PARAMETERS* pPresentationParameters,
                         IDirect3DDevice9** ppReturnedDeviceInterface) override;
};

class RecordingSurface final : public Recorded<IDirect3DSurface9> {
public:
    // A level or the back buffer lives as long as what holds it; an
    // off-screen plain surface has references of its own.
    RecordingSurface(RecordingDevice* device, const D3DSURFACE_DESC& desc, bool ownedByContainer = true)
        : Recorded("surface", ownedByContainer), device(device), desc(desc) {}
    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
    D3DRESOURCETYPE GetType() override;
    HRESULT GetDesc(D3DSURFACE_DESC* pDesc) override;
    // Without tracing, for the device's own rules.
    const D3DSURFACE_DESC& description() const { return desc; }

private:
    RecordingDevice* device;
    D3DSURFACE_DESC desc;
};

struct TextureShape {
    UINT width, height, depth, levels;
    DWORD usage;
    D3DFORMAT format;
    D3DPOOL pool;
};

class RecordingTexture final : public Recorded<IDirect3DTexture9> {
public:
    RecordingTexture(RecordingDevice* device, const TextureShape& shape)
        : Recorded("texture"), device(device), shape(shape) {}
    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
    D3DRESOURCETYPE GetType() override;
    DWORD GetLevelCount() override;
    HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
    HRESULT GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel) override;

    RecordingDevice* device;
    TextureShape shape;
    std::vector<RecordingSurface*> surfaceLevels;  // made at the first GetSurfaceLevel
    std::vector<D3DXVECTOR4> texels;               // level 0, row by row, once filled
    int fillCalls = 0;
};

class RecordingVolumeTexture final : public Recorded<IDirect3DVolumeTexture9> {
public:
    RecordingVolumeTexture(RecordingDevice* device, const TextureShape& shape)
        : Recorded("volume"), device(device), shape(shape) {}
    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
    D3DRESOURCETYPE GetType() override;
    DWORD GetLevelCount() override;
    HRESULT GetLevelDesc(UINT Level, D3DVOLUME_DESC* pDesc) override;

    RecordingDevice* device;
    TextureShape shape;
};

class RecordingPixelShader final : public Recorded<IDirect3DPixelShader9> {
public:
    RecordingPixelShader(RecordingDevice* device, const std::string& source)
        : Recorded("pixelShader"), device(device), source(source) {}
    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
    HRESULT GetFunction(void* pData, UINT* pSizeOfData) override;

    RecordingDevice* device;
    std::string source;
};

// Byte code or compiler messages: NUL-terminated text in DWORD-aligned
// storage, as the compiler's buffers are.
class RecordingBuffer final : public Recorded<ID3DXBuffer> {
public:
    RecordingBuffer(const std::string& kind, const std::string& text);
    LPVOID GetBufferPointer() override;
    DWORD GetBufferSize() override;

    std::string text;
    std::vector<DWORD> storage;
};

class RecordingTextureShader final : public Recorded<ID3DXTextureShader> {
public:
    explicit RecordingTextureShader(const std::string& source) : Recorded("textureShader"), source(source) {}
    HRESULT GetFunction(ID3DXBuffer** ppFunction) override;

    std::string source;
};

// Byte code that the recording compiler handed out, found by its address.
RecordingBuffer* byteCodeBufferAt(const DWORD* function);
