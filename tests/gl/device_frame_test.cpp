// The program's frame, as the frame renderer issues it, costs no heap
// allocation, no new GL object and no GL call that waits for the GPU.
#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "gfx/gl/gl_api.h"
#include "gfx/gl/live_counts.h"
#include "tests/gl/device_test_support.h"

namespace {

std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
std::atomic<long> gStallingCalls{0};

template <class Function>
Function nextDefinition(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// Every allocation of the process passes here; only those inside the
// measured frames count. Each plain form is replaced, not only the one the
// frame would use: the libraries (LLVM in Mesa's driver among them) call the
// nothrow and array forms, and a form left to the runtime would pair its own
// allocator with this free, which AddressSanitizer rightly reports.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (gCounting) ++gAllocations;
    return std::malloc(size ? size : 1);
}
void* operator new(std::size_t size) {
    if (void* memory = operator new(size, std::nothrow)) return memory;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return operator new(size, std::nothrow); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }

// The GL calls that read back or wait, interposed on the library's.
extern "C" {
GLenum glGetError(void) {
    if (gCounting) ++gStallingCalls;
    static auto real = nextDefinition<GLenum (*)(void)>("glGetError");
    return real();
}
void glFinish(void) {
    if (gCounting) ++gStallingCalls;
    static auto real = nextDefinition<void (*)(void)>("glFinish");
    real();
}
void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels) {
    if (gCounting) ++gStallingCalls;
    static auto real = nextDefinition<void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*)>("glReadPixels");
    real(x, y, width, height, format, type, pixels);
}
}

namespace {

class DeviceFrameTest : public DeviceTest {};

// Known texels, so that the last frame's image says what the frames drew.
VOID WINAPI fillNoise(D3DXVECTOR4* out, const D3DXVECTOR2*, const D3DXVECTOR2*, LPVOID) {
    *out = {0.25f, 0.5f, 0.0f, 0.0f};
}

TEST_F(DeviceFrameTest, AFrameAllocatesNothingCreatesNoGlObjectAndNeverWaits) {
    IDirect3DPixelShader9* scene = pixelShader(
        "float4 time : register(c0);\n"
        "sampler2D noise : register(s1);\n"
        "sampler3D volume : register(s2);\n"
        "float4 main(float2 uv : TEXCOORD0) : COLOR {\n"
        "    return tex2D(noise, uv) + tex3D(volume, float3(uv, time.x)) + float4(0, 0, time.x, 0);\n"
        "}\n");
    IDirect3DPixelShader9* finalShader = pixelShader(
        "sampler2D scene : register(s0);\n"
        "float4 main(float2 uv : TEXCOORD0) : COLOR { return tex2D(scene, uv); }\n");
    std::vector<DWORD> zero =
        compileHlsl("float4 main(float3 p : POSITION, float3 s : PSIZE) : COLOR { return 0; }\n", "main", "tx_1_0");
    ASSERT_TRUE(scene && finalShader && !zero.empty());
    IDirect3DTexture9* sceneTexture = nullptr;
    IDirect3DSurface9* sceneSurface = nullptr;
    makeTarget(kWidth, kHeight, D3DFMT_A32B32G32R32F, &sceneTexture, &sceneSurface);
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(D3D_OK, device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer));
    keep_.push_back(backBuffer);
    IDirect3DTexture9* noise = nullptr;
    IDirect3DVolumeTexture9* volume = nullptr;
    ID3DXTextureShader* zeroShader = nullptr;
    ASSERT_EQ(D3D_OK, device_->CreateTexture(64, 64, 1, 0, D3DFMT_A32B32G32R32F, D3DPOOL_MANAGED, &noise, nullptr));
    keep_.push_back(noise);
    ASSERT_EQ(D3D_OK, device_->CreateVolumeTexture(64, 64, 64, 0, 0, D3DFMT_L16, D3DPOOL_MANAGED, &volume, nullptr));
    keep_.push_back(volume);
    ASSERT_EQ(D3D_OK, D3DXCreateTextureShader(zero.data(), &zeroShader));
    keep_.push_back(zeroShader);
    ASSERT_EQ(D3D_OK, D3DXFillTexture(noise, fillNoise, nullptr));
    ASSERT_EQ(D3D_OK, D3DXFillVolumeTextureTX(volume, zeroShader));
    device_->SetTexture(1, noise);
    device_->SetTexture(2, volume);
    device_->SetSamplerState(2, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR);
    device_->SetSamplerState(2, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR);

    float constants[64][4] = {};
    int scenesBegun = 0;
    auto frame = [&](int index) {
        if (device_->BeginScene() == D3D_OK) ++scenesBegun;
        // The filters switch every other frame, more often than F6 can.
        DWORD filter = index % 2 ? D3DTEXF_LINEAR : D3DTEXF_NONE;
        for (DWORD sampler = 0; sampler < 3; ++sampler) setFilters(device_, sampler, filter);
        device_->SetPixelShaderConstantF(0, constants[0], 64);
        constants[0][0] += 0.016f;
        device_->SetPixelShader(scene);
        device_->SetRenderTarget(0, sceneSurface);
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
        drawQuad(device_, kWidth, kHeight);
        device_->SetRenderTarget(0, backBuffer);
        device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
        device_->SetTexture(0, sceneTexture);
        device_->SetPixelShader(finalShader);
        drawQuad(device_, kWidth, kHeight);
        device_->EndScene();
        device_->Present(nullptr, nullptr, nullptr, nullptr);
    };
    const int frames = 13;
    for (int i = 0; i < 3; ++i) frame(i);
    LiveCounts before = liveCounts();
    gAllocations = 0;
    gStallingCalls = 0;
    gCounting = true;
    for (int i = 3; i < frames; ++i) frame(i);
    gCounting = false;
    EXPECT_EQ(0, gAllocations.load());
#ifdef NDEBUG
    EXPECT_EQ(0, gStallingCalls.load());
#endif
    EXPECT_EQ(before.glObjects, liveCounts().glObjects);
    EXPECT_EQ(before.interfaces, liveCounts().interfaces);

    // Every frame was drawn, the last with its own time: the scene holds the
    // noise, the volume's zero (alpha 1) and c0.x; the back buffer its copy
    // in eight bits a channel.
    ASSERT_EQ(frames, scenesBegun);
    device_->SetTexture(0, nullptr);
    const float lastTime = constants[0][0] - 0.016f;
    const float expected[4] = {0.25f, 0.5f, lastTime, 1.0f};
    std::vector<float> scenePixels = pixelsOf(sceneSurface), backPixels = pixelsOf(backBuffer);
    ASSERT_EQ(scenePixels.size(), size_t(kWidth) * kHeight * 4);
    ASSERT_EQ(backPixels.size(), scenePixels.size());
    for (size_t pixel : {size_t(0), size_t(kWidth) * kHeight / 2 + kWidth / 2, size_t(kWidth) * kHeight - 1}) {
        SCOPED_TRACE("pixel " + std::to_string(pixel));
        for (int c = 0; c < 4; ++c) EXPECT_EQ(expected[c], scenePixels[pixel * 4 + c]) << "channel " << c;
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(expected[c], backPixels[pixel * 4 + c], 1.0 / 255) << "channel " << c;
    }
}

}  // namespace
