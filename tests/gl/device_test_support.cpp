#include "tests/gl/device_test_support.h"

#include <cstring>

#include "gfx/gl/live_counts.h"
#include "gfx/gl/test_readback.h"
#include "tests/support/temporary_directory.h"
#include "win32/win32.h"

namespace {

LRESULT CALLBACK testWindowProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hWnd, msg, wParam, lParam);
}

struct QuadVertex {
    float x, y, z, rhw, u, v;
};

}  // namespace

HWND createTestWindow(int width, int height) {
    static ATOM atom = 0;
    if (!atom) {
        WNDCLASSEXA windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = testWindowProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "tovu device test";
        atom = RegisterClassExA(&windowClass);
    }
    HWND window = CreateWindowExA(0, "tovu device test", "tovu device test", WS_POPUP, 0, 0, width, height, nullptr,
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
    if (window) ShowWindow(window, SW_SHOW);
    return window;
}

D3DPRESENT_PARAMETERS presentParameters(UINT width, UINT height) {
    D3DPRESENT_PARAMETERS parameters = {};
    parameters.BackBufferWidth = width;
    parameters.BackBufferHeight = height;
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    parameters.BackBufferCount = 1;
    parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.Windowed = TRUE;
    parameters.EnableAutoDepthStencil = TRUE;
    parameters.AutoDepthStencilFormat = D3DFMT_D16;
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    return parameters;
}

void drawQuad(IDirect3DDevice9* device, UINT width, UINT height, float u0, float v0, float u1, float v1) {
    float right = float(width) - 0.5f, bottom = float(height) - 0.5f;
    const QuadVertex quad[4] = {{-0.5f, -0.5f, 0, 1, u0, v0},
                                {right, -0.5f, 0, 1, u1, v0},
                                {-0.5f, bottom, 0, 1, u0, v1},
                                {right, bottom, 0, 1, u1, v1}};
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
    ASSERT_EQ(D3D_OK, device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(QuadVertex)));
}

void setFilters(IDirect3DDevice9* device, DWORD sampler, DWORD filter) {
    device->SetSamplerState(sampler, D3DSAMP_MAGFILTER, filter);
    device->SetSamplerState(sampler, D3DSAMP_MINFILTER, filter);
    device->SetSamplerState(sampler, D3DSAMP_MIPFILTER, filter);
}

std::vector<float> pixelsOf(IDirect3DSurface9* surface) {
    std::vector<float> rgba;
    EXPECT_TRUE(readSurfacePixels(surface, &rgba));
    return rgba;
}

std::vector<float> pixelsOf(IDirect3DTexture9* texture) {
    std::vector<float> rgba;
    EXPECT_TRUE(readTextureLevel(texture, 0, &rgba));
    return rgba;
}

std::vector<DWORD> compileHlsl(const std::string& hlsl, const char* entry, const char* profile, DWORD flags) {
    tovu::test::TemporaryDirectory directory;
    directory.writeFile("shader.fx", hlsl);
    std::string path = directory.pathOf("shader.fx");
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* messages = nullptr;
    HRESULT result =
        D3DXCompileShaderFromFileA(path.c_str(), nullptr, nullptr, entry, profile, flags, &code, &messages, nullptr);
    std::vector<DWORD> words;
    if (SUCCEEDED(result) && code) {
        words.resize(code->GetBufferSize() / sizeof(DWORD));
        std::memcpy(words.data(), code->GetBufferPointer(), words.size() * sizeof(DWORD));
    } else {
        ADD_FAILURE() << "compile of " << entry << " failed: "
                      << (messages ? static_cast<const char*>(messages->GetBufferPointer()) : "(no messages)");
    }
    if (code) code->Release();
    if (messages) messages->Release();
    return words;
}

void openDeviceOnWindow(UINT width, UINT height, HWND* window, IDirect3D9** direct3d, IDirect3DDevice9** device) {
    *window = createTestWindow(int(width), int(height));
    ASSERT_NE(nullptr, *window) << "no X display";
    *direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!*direct3d) {
        GTEST_SKIP() << "no GLX with core-profile contexts on this display";
    }
    D3DPRESENT_PARAMETERS parameters = presentParameters(width, height);
    HRESULT result = (*direct3d)->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, *window,
                                               D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters, device);
    if (FAILED(result) || !*device) {
        GTEST_SKIP() << "no GL 3.3 core context on the window";
    }
}

void DeviceTest::SetUp() { openDeviceOnWindow(kWidth, kHeight, &window_, &direct3d_, &device_); }

void DeviceTest::TearDown() {
    for (IUnknown* object : keep_) object->Release();
    keep_.clear();
    if (device_) {
        EXPECT_EQ(0u, device_->Release());
    }
    if (direct3d_) {
        EXPECT_EQ(0u, direct3d_->Release());
    }
    if (window_) DestroyWindow(window_);
    LiveCounts left = liveCounts();
    EXPECT_EQ(0, left.glObjects) << "GL objects leaked";
    EXPECT_EQ(0, left.interfaces) << "interface objects leaked";
}

IDirect3DPixelShader9* DeviceTest::pixelShader(const std::string& hlsl, const char* profile, DWORD flags) {
    std::vector<DWORD> code = compileHlsl(hlsl, "main", profile, flags);
    if (code.empty()) return nullptr;
    IDirect3DPixelShader9* shader = nullptr;
    EXPECT_EQ(D3D_OK, device_->CreatePixelShader(code.data(), &shader));
    if (shader) keep_.push_back(shader);
    return shader;
}

void DeviceTest::makeTarget(UINT width, UINT height, D3DFORMAT format, IDirect3DTexture9** texture,
                            IDirect3DSurface9** surface) {
    ASSERT_EQ(D3D_OK, device_->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, texture,
                                             nullptr));
    ASSERT_EQ(D3D_OK, (*texture)->GetSurfaceLevel(0, surface));
    keep_.push_back(*surface);
    keep_.push_back(*texture);
}

std::vector<float> DeviceTest::pixelOfPass(IDirect3DSurface9* target, UINT side, IDirect3DPixelShader9* shader,
                                           const float c0[4]) {
    EXPECT_EQ(D3D_OK, device_->SetPixelShaderConstantF(0, c0, 1));
    EXPECT_EQ(D3D_OK, device_->BeginScene());
    pass(target, shader, side, side);
    EXPECT_EQ(D3D_OK, device_->EndScene());
    std::vector<float> rgba = pixelsOf(target);
    size_t at = (size_t(side) + 1) * 4;
    if (rgba.size() < at + 4) {
        ADD_FAILURE() << "the target holds no pixel (1, 1)";
        return std::vector<float>(4, 0.0f);
    }
    return std::vector<float>(rgba.begin() + long(at), rgba.begin() + long(at + 4));
}

void DeviceTest::pass(IDirect3DSurface9* target, IDirect3DPixelShader9* shader, UINT width, UINT height, float u0,
                      float v0, float u1, float v1) {
    ASSERT_EQ(D3D_OK, device_->SetRenderTarget(0, target));
    ASSERT_EQ(D3D_OK, device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0));
    ASSERT_EQ(D3D_OK, device_->SetPixelShader(shader));
    drawQuad(device_, width, height, u0, v0, u1, v1);
}
