#include "tests/support/direct3d9_argument_cases.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

void expectTextureCases(IDirect3DDevice9* device) {
    const struct {
        const char* what;
        UINT width, height, levels;
        DWORD usage;
        D3DPOOL pool;
        bool shared;
        HRESULT expected;
        DWORD levelCount;            // of a texture made
        UINT lastWidth, lastHeight;  // of its last level
    } cases[] = {
        {"a level count of 0 is the chain of the larger edge", 32, 32, 0, 0, D3DPOOL_MANAGED, false, D3D_OK, 6, 1, 1},
        {"a wide texture's chain", 256, 1, 0, 0, D3DPOOL_MANAGED, false, D3D_OK, 9, 1, 1},
        {"a tall texture's chain", 1, 256, 0, 0, D3DPOOL_MANAGED, false, D3D_OK, 9, 1, 1},
        {"an uneven chain", 5, 3, 0, 0, D3DPOOL_MANAGED, false, D3D_OK, 3, 1, 1},
        {"one texel", 1, 1, 0, 0, D3DPOOL_MANAGED, false, D3D_OK, 1, 1, 1},
        {"the whole chain named", 32, 32, 6, 0, D3DPOOL_MANAGED, false, D3D_OK, 6, 1, 1},
        {"part of the chain", 32, 16, 2, 0, D3DPOOL_MANAGED, false, D3D_OK, 2, 16, 8},
        {"more levels than the chain", 32, 32, 7, 0, D3DPOOL_MANAGED, false, D3DERR_INVALIDCALL, 0, 0, 0},
        {"a render target", 64, 64, 1, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, false, D3D_OK, 1, 64, 64},
        {"a render target in the managed pool", 64, 64, 1, D3DUSAGE_RENDERTARGET, D3DPOOL_MANAGED, false,
         D3DERR_INVALIDCALL, 0, 0, 0},
        {"a default-pool texture", 64, 64, 1, 0, D3DPOOL_DEFAULT, false, D3D_OK, 1, 64, 64},
        {"zero width", 0, 64, 1, 0, D3DPOOL_MANAGED, false, D3DERR_INVALIDCALL, 0, 0, 0},
        {"zero height", 64, 0, 1, 0, D3DPOOL_MANAGED, false, D3DERR_INVALIDCALL, 0, 0, 0},
        {"a shared handle", 64, 64, 1, 0, D3DPOOL_MANAGED, true, D3DERR_INVALIDCALL, 0, 0, 0},
        // What this subset does not offer: it has no Lock.
        {"dynamic usage", 64, 64, 1, D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT, false, D3DERR_INVALIDCALL, 0, 0, 0},
        {"depth-stencil usage", 64, 64, 1, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, false, D3DERR_INVALIDCALL, 0, 0, 0},
        {"system memory", 64, 64, 1, 0, D3DPOOL_SYSTEMMEM, false, D3DERR_INVALIDCALL, 0, 0, 0},
        {"scratch", 64, 64, 1, 0, D3DPOOL_SCRATCH, false, D3DERR_INVALIDCALL, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("CreateTexture: ") + c.what);
        HANDLE handle = nullptr;
        IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(&handle);
        EXPECT_EQ(c.expected, device->CreateTexture(c.width, c.height, c.levels, c.usage, D3DFMT_A32B32G32R32F, c.pool,
                                                    &texture, c.shared ? &handle : nullptr));
        if (c.expected != D3D_OK) {
            EXPECT_EQ(nullptr, texture) << "the out-pointer is cleared";
            continue;
        }
        if (!texture) continue;
        EXPECT_EQ(c.levelCount, texture->GetLevelCount());
        D3DSURFACE_DESC last = {};
        EXPECT_EQ(D3D_OK, texture->GetLevelDesc(c.levelCount - 1, &last));
        EXPECT_EQ(c.lastWidth, last.Width);
        EXPECT_EQ(c.lastHeight, last.Height);
        EXPECT_EQ(D3DERR_INVALIDCALL, texture->GetLevelDesc(c.levelCount, &last));
        texture->Release();
    }
    EXPECT_EQ(D3DERR_INVALIDCALL,
              device->CreateTexture(64, 64, 1, 0, D3DFMT_A32B32G32R32F, D3DPOOL_MANAGED, nullptr, nullptr));
}

void expectVolumeCases(IDirect3DDevice9* device) {
    const struct {
        const char* what;
        UINT width, height, depth, levels;
        DWORD usage;
        HRESULT expected;
        DWORD levelCount;
    } cases[] = {
        {"a level count of 0 is the chain of the largest edge", 4, 8, 64, 0, 0, D3D_OK, 7},
        {"the whole chain named", 64, 64, 64, 7, 0, D3D_OK, 7},
        {"more levels than the chain", 64, 64, 64, 8, 0, D3DERR_INVALIDCALL, 0},
        {"zero depth", 64, 64, 0, 1, 0, D3DERR_INVALIDCALL, 0},
        {"a volume render target", 64, 64, 64, 1, D3DUSAGE_RENDERTARGET, D3DERR_INVALIDCALL, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("CreateVolumeTexture: ") + c.what);
        IDirect3DVolumeTexture9* volume = nullptr;
        EXPECT_EQ(c.expected, device->CreateVolumeTexture(c.width, c.height, c.depth, c.levels, c.usage, D3DFMT_L16,
                                                          D3DPOOL_MANAGED, &volume, nullptr));
        if (!volume) continue;
        EXPECT_EQ(c.levelCount, volume->GetLevelCount());
        volume->Release();
    }
}

void expectClearCases(IDirect3DDevice9* device) {
    const D3DRECT rect = {0, 0, 2, 2};
    const struct {
        const char* what;
        DWORD count;
        bool rects;
        DWORD flags;
        float z;
        HRESULT expected;
    } cases[] = {
        {"the whole target", 0, false, D3DCLEAR_TARGET, 1.0f, D3D_OK},
        // Tests on Windows show both pairings that the documentation forbids
        // succeeding.
        {"a count without rectangles", 1, false, D3DCLEAR_TARGET, 1.0f, D3D_OK},
        {"rectangles with a count of 0", 0, true, D3DCLEAR_TARGET, 1.0f, D3D_OK},
        {"a rectangle of target and depth", 1, true, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0.5f, D3D_OK},
        {"no flag", 0, false, 0, 1.0f, D3DERR_INVALIDCALL},
        {"a flag that is not one", 0, false, D3DCLEAR_TARGET | 0x8, 1.0f, D3DERR_INVALIDCALL},
        {"the stencil of D16, which has none", 0, false, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 1.0f,
         D3DERR_INVALIDCALL},
        {"depth above 1", 0, false, D3DCLEAR_ZBUFFER, 2.0f, D3DERR_INVALIDCALL},
        {"depth below 0", 0, false, D3DCLEAR_ZBUFFER, -0.5f, D3DERR_INVALIDCALL},
        {"depth 0", 0, false, D3DCLEAR_ZBUFFER, 0.0f, D3D_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("Clear: ") + c.what);
        EXPECT_EQ(c.expected, device->Clear(c.count, c.rects ? &rect : nullptr, c.flags, 0, c.z, 0));
    }
    // A target wider than the depth buffer has none in use.
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(D3D_OK, device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer));
    D3DSURFACE_DESC size = {};
    backBuffer->GetDesc(&size);
    IDirect3DTexture9* wide = nullptr;
    ASSERT_EQ(D3D_OK, device->CreateTexture(size.Width * 2, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A32B32G32R32F,
                                            D3DPOOL_DEFAULT, &wide, nullptr));
    IDirect3DSurface9* wideSurface = nullptr;
    ASSERT_EQ(D3D_OK, wide->GetSurfaceLevel(0, &wideSurface));
    EXPECT_EQ(D3D_OK, device->SetRenderTarget(0, wideSurface));
    EXPECT_EQ(D3D_OK, device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0));
    EXPECT_EQ(D3DERR_INVALIDCALL, device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0));
    EXPECT_EQ(D3D_OK, device->SetRenderTarget(0, backBuffer));
    wideSurface->Release();
    wide->Release();
    backBuffer->Release();
}

void expectSceneAndDrawCases(IDirect3DDevice9* device) {
    struct Vertex {
        float x, y, z, rhw, u, v;
    };
    const Vertex strip[4] = {{0, 0, 0, 1, 0, 0}, {8, 0, 0, 1, 1, 0}, {0, 8, 0, 1, 0, 1}, {8, 8, 0, 1, 1, 1}};
    const UINT stride = sizeof(Vertex);
    EXPECT_EQ(D3D_OK, device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1));
    EXPECT_EQ(D3DERR_INVALIDCALL, device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, stride))
        << "a draw outside a scene";
    // Tests on Windows show an EndScene without its BeginScene and a second
    // BeginScene refused.
    EXPECT_EQ(D3DERR_INVALIDCALL, device->EndScene());
    ASSERT_EQ(D3D_OK, device->BeginScene());
    EXPECT_EQ(D3DERR_INVALIDCALL, device->BeginScene());
    EXPECT_EQ(D3DERR_INVALIDCALL, device->Present(nullptr, nullptr, nullptr, nullptr)) << "inside a scene";
    const struct {
        const char* what;
        D3DPRIMITIVETYPE type;
        UINT count;
        bool vertices;
        UINT stride;
        HRESULT expected;
    } draws[] = {
        {"a strip of two triangles", D3DPT_TRIANGLESTRIP, 2, true, stride, D3D_OK},
        {"a list of one", D3DPT_TRIANGLELIST, 1, true, stride, D3D_OK},
        {"no primitive", D3DPT_TRIANGLELIST, 0, true, stride, D3D_OK},
        {"no vertices", D3DPT_TRIANGLESTRIP, 2, false, stride, D3DERR_INVALIDCALL},
        {"a stride of 0", D3DPT_TRIANGLESTRIP, 2, true, 0, D3DERR_INVALIDCALL},
        {"type 0", D3DPRIMITIVETYPE(0), 1, true, stride, D3DERR_INVALIDCALL},
        {"type 7", D3DPRIMITIVETYPE(7), 1, true, stride, D3DERR_INVALIDCALL},
        {"more primitives than a draw may name", D3DPT_POINTLIST, (1u << 20) + 1, true, stride, D3DERR_INVALIDCALL},
    };
    for (const auto& d : draws) {
        SCOPED_TRACE(std::string("DrawPrimitiveUP: ") + d.what);
        EXPECT_EQ(d.expected, device->DrawPrimitiveUP(d.type, d.count, d.vertices ? strip : nullptr, d.stride));
    }
    EXPECT_EQ(D3D_OK, device->EndScene());
    EXPECT_EQ(D3DERR_INVALIDCALL, device->EndScene());
    EXPECT_EQ(D3D_OK, device->Present(nullptr, nullptr, nullptr, nullptr));
}

void expectStateCases(IDirect3DDevice9* device) {
    // The initial states, as the documentation of D3DSAMPLERSTATETYPE
    // gives them.
    const struct {
        D3DSAMPLERSTATETYPE type;
        DWORD value;
    } defaults[] = {
        {D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP},
        {D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP},
        {D3DSAMP_ADDRESSW, D3DTADDRESS_WRAP},
        {D3DSAMP_BORDERCOLOR, 0},
        {D3DSAMP_MAGFILTER, D3DTEXF_POINT},
        {D3DSAMP_MINFILTER, D3DTEXF_POINT},
        {D3DSAMP_MIPFILTER, D3DTEXF_NONE},
        {D3DSAMP_MIPMAPLODBIAS, 0},
        {D3DSAMP_MAXMIPLEVEL, 0},
        {D3DSAMP_MAXANISOTROPY, 1},
        {D3DSAMP_SRGBTEXTURE, 0},
        {D3DSAMP_ELEMENTINDEX, 0},
        {D3DSAMP_DMAPOFFSET, 0},
    };
    for (DWORD sampler : {0u, 15u}) {
        for (const auto& d : defaults) {
            DWORD value = 0xdeadbeef;
            EXPECT_EQ(D3D_OK, device->GetSamplerState(sampler, d.type, &value));
            EXPECT_EQ(d.value, value) << "sampler " << sampler << ", state " << d.type;
        }
    }
    EXPECT_EQ(D3DERR_INVALIDCALL, device->SetSamplerState(16, D3DSAMP_MAGFILTER, D3DTEXF_POINT));
    EXPECT_EQ(D3DERR_INVALIDCALL, device->SetSamplerState(0, D3DSAMPLERSTATETYPE(0), 0));
    EXPECT_EQ(D3DERR_INVALIDCALL, device->SetSamplerState(0, D3DSAMPLERSTATETYPE(14), 0));
    EXPECT_EQ(D3DERR_INVALIDCALL, device->GetSamplerState(0, D3DSAMP_MAGFILTER, nullptr));
    EXPECT_EQ(D3D_OK, device->SetTexture(15, nullptr));
    EXPECT_EQ(D3DERR_INVALIDCALL, device->SetTexture(16, nullptr));
    IDirect3DBaseTexture9* bound = nullptr;
    EXPECT_EQ(D3DERR_INVALIDCALL, device->GetTexture(16, &bound));

    std::vector<float> registers(225 * 4, 0.0f);
    EXPECT_EQ(D3D_OK, device->SetPixelShaderConstantF(0, registers.data(), 224));
    EXPECT_EQ(D3D_OK, device->SetPixelShaderConstantF(224, registers.data(), 0));
    EXPECT_EQ(D3DERR_INVALIDCALL, device->SetPixelShaderConstantF(1, registers.data(), 224));
    EXPECT_EQ(D3DERR_INVALIDCALL, device->SetPixelShaderConstantF(225, registers.data(), 0));
    EXPECT_EQ(D3DERR_INVALIDCALL, device->SetPixelShaderConstantF(0, nullptr, 1));
    EXPECT_EQ(D3D_OK, device->GetPixelShaderConstantF(200, registers.data(), 24));
    EXPECT_EQ(D3DERR_INVALIDCALL, device->GetPixelShaderConstantF(200, registers.data(), 25));

    IDirect3DSurface9* backBuffer = nullptr;
    EXPECT_EQ(D3DERR_INVALIDCALL, device->GetBackBuffer(1, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer));
    EXPECT_EQ(D3DERR_INVALIDCALL, device->GetBackBuffer(0, 1, D3DBACKBUFFER_TYPE_MONO, &backBuffer));
    EXPECT_EQ(D3DERR_INVALIDCALL, device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, nullptr));
    ASSERT_EQ(D3D_OK, device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer));
    EXPECT_EQ(D3DERR_INVALIDCALL, device->SetRenderTarget(1, backBuffer));
    EXPECT_EQ(D3DERR_INVALIDCALL, device->SetRenderTarget(0, nullptr));
    backBuffer->Release();
}

void expectOffscreenPlainSurfaceCases(IDirect3DDevice9* device) {
    const struct {
        const char* what;
        UINT width, height;
        D3DPOOL pool;
        bool shared;
        HRESULT expected;
    } cases[] = {
        {"system memory", 64, 32, D3DPOOL_SYSTEMMEM, false, D3D_OK},
        {"scratch", 64, 32, D3DPOOL_SCRATCH, false, D3D_OK},
        // The documentation of CreateOffscreenPlainSurface: not managed.
        {"the managed pool", 64, 32, D3DPOOL_MANAGED, false, D3DERR_INVALIDCALL},
        // What this subset does not offer: it has no StretchRect or ColorFill.
        {"the default pool", 64, 32, D3DPOOL_DEFAULT, false, D3DERR_INVALIDCALL},
        {"zero width", 0, 32, D3DPOOL_SYSTEMMEM, false, D3DERR_INVALIDCALL},
        {"zero height", 64, 0, D3DPOOL_SYSTEMMEM, false, D3DERR_INVALIDCALL},
        {"a shared handle", 64, 32, D3DPOOL_SYSTEMMEM, true, D3DERR_INVALIDCALL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("CreateOffscreenPlainSurface: ") + c.what);
        HANDLE handle = nullptr;
        IDirect3DSurface9* surface = reinterpret_cast<IDirect3DSurface9*>(&handle);
        EXPECT_EQ(c.expected, device->CreateOffscreenPlainSurface(c.width, c.height, D3DFMT_X8R8G8B8, c.pool, &surface,
                                                                  c.shared ? &handle : nullptr));
        if (c.expected != D3D_OK) {
            EXPECT_EQ(nullptr, surface) << "the out-pointer is cleared";
            continue;
        }
        D3DSURFACE_DESC desc = {};
        ASSERT_NE(nullptr, surface);
        EXPECT_EQ(D3D_OK, surface->GetDesc(&desc));
        EXPECT_EQ(c.width, desc.Width);
        EXPECT_EQ(c.height, desc.Height);
        EXPECT_EQ(c.pool, desc.Pool);
        EXPECT_EQ(D3DFMT_X8R8G8B8, desc.Format);
        surface->Release();
    }
}

// The documentation of GetRenderTargetData: a default-pool render target
// into a system-memory surface of its size and format, nothing else.
void expectRenderTargetDataCases(IDirect3DDevice9* device) {
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(D3D_OK, device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer));
    D3DSURFACE_DESC desc = {};
    backBuffer->GetDesc(&desc);
    IDirect3DTexture9* floatTarget = nullptr;
    IDirect3DSurface9* floatLevel = nullptr;
    ASSERT_EQ(D3D_OK, device->CreateTexture(desc.Width, desc.Height, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A32B32G32R32F,
                                            D3DPOOL_DEFAULT, &floatTarget, nullptr));
    floatTarget->GetSurfaceLevel(0, &floatLevel);
    auto plain = [&](UINT width, UINT height, D3DFORMAT format, D3DPOOL pool) {
        IDirect3DSurface9* surface = nullptr;
        EXPECT_EQ(D3D_OK, device->CreateOffscreenPlainSurface(width, height, format, pool, &surface, nullptr));
        return surface;
    };
    IDirect3DSurface9* copy = plain(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM);
    IDirect3DSurface9* floatCopy = plain(desc.Width, desc.Height, D3DFMT_A32B32G32R32F, D3DPOOL_SYSTEMMEM);
    IDirect3DSurface9* smaller = plain(desc.Width / 2, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM);
    IDirect3DSurface9* scratch = plain(desc.Width, desc.Height, desc.Format, D3DPOOL_SCRATCH);
    const struct {
        const char* what;
        IDirect3DSurface9 *from, *to;
        HRESULT expected;
    } cases[] = {
        {"the back buffer", backBuffer, copy, D3D_OK},
        {"a level of a render-target texture", floatLevel, floatCopy, D3D_OK},
        {"into another format", backBuffer, floatCopy, D3DERR_INVALIDCALL},
        {"into another size", backBuffer, smaller, D3DERR_INVALIDCALL},
        {"into the scratch pool", backBuffer, scratch, D3DERR_INVALIDCALL},
        {"from a surface in memory", copy, scratch, D3DERR_INVALIDCALL},
        {"no source", nullptr, copy, D3DERR_INVALIDCALL},
        {"no destination", backBuffer, nullptr, D3DERR_INVALIDCALL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("GetRenderTargetData: ") + c.what);
        EXPECT_EQ(c.expected, device->GetRenderTargetData(c.from, c.to));
    }
    for (IDirect3DSurface9* surface : {copy, floatCopy, smaller, scratch, floatLevel, backBuffer})
        if (surface) surface->Release();
    floatTarget->Release();
}

}  // namespace

void expectDirect3D9ArgumentRules(IDirect3DDevice9* device) {
    expectTextureCases(device);
    expectVolumeCases(device);
    expectClearCases(device);
    expectSceneAndDrawCases(device);
    expectStateCases(device);
    expectOffscreenPlainSurfaceCases(device);
    expectRenderTargetDataCases(device);
}
