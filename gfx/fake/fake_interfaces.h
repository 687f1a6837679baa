// Internal to gfx/fake: the fake implementations of the interfaces.
#pragma once

#include <string>
#include <vector>

#include "gfx/d3dx9.h"
#include "gfx/fake/fake_object.h"

class FakeDevice;

class FakeDirect3D final : public FakeInterface<IDirect3D9> {
public:
    FakeDirect3D() : FakeInterface("direct3d") {}
    UINT GetAdapterCount() override;
    HRESULT CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                         D3DPRESENT_PARAMETERS* pPresentationParameters,
                         IDirect3DDevice9** ppReturnedDeviceInterface) override;
};

class FakeSurface final : public FakeInterface<IDirect3DSurface9> {
public:
    // A level or the back buffer lives as long as what holds it; an
    // off-screen plain surface has references of its own.
    FakeSurface(FakeDevice* device, const D3DSURFACE_DESC& desc, bool ownedByContainer = true)
        : FakeInterface("surface", ownedByContainer), device(device), desc(desc) {}
    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
    D3DRESOURCETYPE GetType() override;
    HRESULT GetDesc(D3DSURFACE_DESC* pDesc) override;
    // Without tracing, for the device's own rules.
    const D3DSURFACE_DESC& description() const { return desc; }

private:
    FakeDevice* device;
    D3DSURFACE_DESC desc;
};

struct TextureShape {
    UINT width, height, depth, levels;
    DWORD usage;
    D3DFORMAT format;
    D3DPOOL pool;
};

class FakeTexture final : public FakeInterface<IDirect3DTexture9> {
public:
    FakeTexture(FakeDevice* device, const TextureShape& shape)
        : FakeInterface("texture"), device(device), shape(shape) {}
    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
    D3DRESOURCETYPE GetType() override;
    DWORD GetLevelCount() override;
    HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) override;
    HRESULT GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel) override;

    FakeDevice* device;
    TextureShape shape;
    std::vector<FakeSurface*> surfaceLevels;  // made at the first GetSurfaceLevel
    std::vector<D3DXVECTOR4> texels;          // level 0, row by row, once filled
    int fillCalls = 0;
};

class FakeVolumeTexture final : public FakeInterface<IDirect3DVolumeTexture9> {
public:
    FakeVolumeTexture(FakeDevice* device, const TextureShape& shape)
        : FakeInterface("volume"), device(device), shape(shape) {}
    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
    D3DRESOURCETYPE GetType() override;
    DWORD GetLevelCount() override;
    HRESULT GetLevelDesc(UINT Level, D3DVOLUME_DESC* pDesc) override;

    FakeDevice* device;
    TextureShape shape;
};

class FakePixelShader final : public FakeInterface<IDirect3DPixelShader9> {
public:
    FakePixelShader(FakeDevice* device, const std::string& source)
        : FakeInterface("pixelShader"), device(device), source(source) {}
    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
    HRESULT GetFunction(void* pData, UINT* pSizeOfData) override;

    FakeDevice* device;
    std::string source;
};

// Byte code or compiler messages: NUL-terminated text in DWORD-aligned
// storage, as the compiler's buffers are.
class FakeBuffer final : public FakeInterface<ID3DXBuffer> {
public:
    FakeBuffer(const std::string& kind, const std::string& text);
    LPVOID GetBufferPointer() override;
    DWORD GetBufferSize() override;

    std::string text;
    std::vector<DWORD> storage;
};

class FakeTextureShader final : public FakeInterface<ID3DXTextureShader> {
public:
    explicit FakeTextureShader(const std::string& source) : FakeInterface("textureShader"), source(source) {}
    HRESULT GetFunction(ID3DXBuffer** ppFunction) override;

    std::string source;
};

// Byte code that the fake compiler handed out, found by its address.
FakeBuffer* byteCodeBufferAt(const DWORD* function);
