// Creation rules, reference counting and lifetime, scenes, clears, shader
// validation and presentation of the device.
#include "gfx/gl/live_counts.h"
#include "gfx/shader_code/shader_container.h"
#include "tests/gl/device_test_support.h"
#include "tests/support/direct3d9_argument_cases.h"
#include "win32/x11/native_window.h"
#include "win32/x11/x11_connection.h"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

class DeviceObjectTest : public DeviceTest {};

TEST(DeviceCreation, RefusesWhatItCannotHonourAndLeavesTheDeviceNull) {
    HWND window = createTestWindow(320, 200);
    ASSERT_NE(nullptr, window);
    IDirect3D9* direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!direct3d) {
        GTEST_SKIP() << "no GLX with core-profile contexts on this display";
    }
    EXPECT_EQ(nullptr, Direct3DCreate9(D3D_SDK_VERSION + 1));
    struct Case {
        const char* what;
        void (*change)(D3DPRESENT_PARAMETERS*, UINT* adapter, D3DDEVTYPE*, DWORD* flags, HWND* window);
    };
    const Case cases[] = {
        {"multisampling", [](D3DPRESENT_PARAMETERS* p, UINT*, D3DDEVTYPE*, DWORD*,
                             HWND*) { p->MultiSampleType = D3DMULTISAMPLE_NONMASKABLE; }},
        {"full screen", [](D3DPRESENT_PARAMETERS* p, UINT*, D3DDEVTYPE*, DWORD*, HWND*) { p->Windowed = FALSE; }},
        {"float back buffer", [](D3DPRESENT_PARAMETERS* p, UINT*, D3DDEVTYPE*, DWORD*,
                                 HWND*) { p->BackBufferFormat = D3DFMT_A32B32G32R32F; }},
        {"colour depth format",
         [](D3DPRESENT_PARAMETERS* p, UINT*, D3DDEVTYPE*, DWORD*, HWND*) { p->AutoDepthStencilFormat = D3DFMT_L16; }},
        {"three back buffers",
         [](D3DPRESENT_PARAMETERS* p, UINT*, D3DDEVTYPE*, DWORD*, HWND*) { p->BackBufferCount = 3; }},
        {"unknown interval",
         [](D3DPRESENT_PARAMETERS* p, UINT*, D3DDEVTYPE*, DWORD*, HWND*) { p->PresentationInterval = 0x10; }},
        {"second adapter", [](D3DPRESENT_PARAMETERS*, UINT* a, D3DDEVTYPE*, DWORD*, HWND*) { *a = 1; }},
        {"reference device", [](D3DPRESENT_PARAMETERS*, UINT*, D3DDEVTYPE* t, DWORD*, HWND*) { *t = D3DDEVTYPE_REF; }},
        {"no vertex processing flag", [](D3DPRESENT_PARAMETERS*, UINT*, D3DDEVTYPE*, DWORD* f, HWND*) { *f = 0; }},
        {"no window", [](D3DPRESENT_PARAMETERS*, UINT*, D3DDEVTYPE*, DWORD*, HWND* w) { *w = nullptr; }},
    };
    for (const Case& c : cases) {
        D3DPRESENT_PARAMETERS parameters = presentParameters(320, 200);
        UINT adapter = D3DADAPTER_DEFAULT;
        D3DDEVTYPE type = D3DDEVTYPE_HAL;
        DWORD flags = D3DCREATE_HARDWARE_VERTEXPROCESSING;
        HWND focus = window;
        c.change(&parameters, &adapter, &type, &flags, &focus);
        IDirect3DDevice9* device = reinterpret_cast<IDirect3DDevice9*>(&parameters);  // must be cleared
        EXPECT_TRUE(FAILED(direct3d->CreateDevice(adapter, type, focus, flags, &parameters, &device))) << c.what;
        EXPECT_EQ(nullptr, device) << c.what;
    }
    // What Direct3D 9 fills in for a windowed device: the client size and
    // the desktop format.
    D3DPRESENT_PARAMETERS parameters = presentParameters(0, 0);
    parameters.BackBufferFormat = D3DFMT_UNKNOWN;
    parameters.BackBufferCount = 0;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(D3D_OK, direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                             D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters, &device));
    EXPECT_EQ(320u, parameters.BackBufferWidth);
    EXPECT_EQ(200u, parameters.BackBufferHeight);
    EXPECT_EQ(D3DFMT_X8R8G8B8, parameters.BackBufferFormat);
    EXPECT_EQ(1u, parameters.BackBufferCount);
    EXPECT_EQ(0u, device->Release());
    EXPECT_EQ(0u, direct3d->Release());
    DestroyWindow(window);
    EXPECT_EQ(0, liveCounts().glObjects);
    EXPECT_EQ(0, liveCounts().interfaces);
}

TEST_F(DeviceObjectTest, CreateTextureChecksItsArgumentsAndCountsTheFullChain) {
    struct Case {
        const char* what;
        UINT width, height, levels;
        DWORD usage;
        D3DFORMAT format;
        D3DPOOL pool;
        bool shared;
    };
    const Case refused[] = {
        {"zero width", 0, 64, 1, 0, D3DFMT_A32B32G32R32F, D3DPOOL_MANAGED, false},
        {"depth format", 64, 64, 1, 0, D3DFMT_D16, D3DPOOL_MANAGED, false},
        {"depth usage", 64, 64, 1, D3DUSAGE_DEPTHSTENCIL, D3DFMT_A32B32G32R32F, D3DPOOL_DEFAULT, false},
        {"managed render target", 64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A32B32G32R32F, D3DPOOL_MANAGED, false},
        {"L16 render target", 64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_L16, D3DPOOL_DEFAULT, false},
        {"levels beyond the chain", 64, 64, 8, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, false},
        {"system memory", 64, 64, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, false},
        {"shared handle", 64, 64, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, true},
        {"unknown format", 64, 64, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, false},
    };
    for (const Case& c : refused) {
        HANDLE handle = nullptr;
        IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(&handle);
        EXPECT_EQ(D3DERR_INVALIDCALL, device_->CreateTexture(c.width, c.height, c.levels, c.usage, c.format, c.pool,
                                                             &texture, c.shared ? &handle : nullptr))
            << c.what;
        EXPECT_EQ(nullptr, texture) << c.what;
    }
    IDirect3DTexture9* chain = nullptr;
    ASSERT_EQ(D3D_OK, device_->CreateTexture(kWidth, kHeight, 0, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &chain, nullptr));
    keep_.push_back(chain);
    EXPECT_EQ(11u, chain->GetLevelCount());  // 1280 down to 1
    D3DSURFACE_DESC desc = {};
    ASSERT_EQ(D3D_OK, chain->GetLevelDesc(10, &desc));
    EXPECT_EQ(1u, desc.Width);
    EXPECT_EQ(1u, desc.Height);
    ASSERT_EQ(D3D_OK, chain->GetLevelDesc(3, &desc));
    EXPECT_EQ(160u, desc.Width);
    EXPECT_EQ(128u, desc.Height);
    EXPECT_EQ(D3DPOOL_MANAGED, desc.Pool);
    IDirect3DSurface9* level = nullptr;
    EXPECT_EQ(D3DERR_INVALIDCALL, chain->GetSurfaceLevel(11, &level));
    EXPECT_EQ(nullptr, level);
    // Not a render target: the device refuses to draw into it.
    ASSERT_EQ(D3D_OK, chain->GetSurfaceLevel(0, &level));
    EXPECT_EQ(D3DERR_INVALIDCALL, device_->SetRenderTarget(0, level));
    level->Release();
}

TEST_F(DeviceObjectTest, BoundObjectsStayAliveThroughTheDevicesOwnReference) {
    LiveCounts before = liveCounts();
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3D_OK, device_->CreateTexture(64, 64, 1, 0, D3DFMT_A32B32G32R32F, D3DPOOL_MANAGED, &texture, nullptr));
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(D3D_OK, texture->GetSurfaceLevel(0, &level));
    // A level's references are its texture's.
    EXPECT_EQ(3u, level->AddRef());
    EXPECT_EQ(2u, level->Release());
    EXPECT_EQ(1u, level->Release());
    ASSERT_EQ(D3D_OK, device_->SetTexture(1, texture));
    EXPECT_EQ(1u, texture->Release()) << "the device holds its own reference";
    EXPECT_EQ(1u, texture->GetLevelCount());
    IDirect3DBaseTexture9* bound = nullptr;
    ASSERT_EQ(D3D_OK, device_->GetTexture(1, &bound));
    EXPECT_EQ(texture, bound);
    bound->Release();
    EXPECT_GT(liveCounts().glObjects, before.glObjects);
    // Setting the stage again lets it go.
    ASSERT_EQ(D3D_OK, device_->SetTexture(1, nullptr));
    EXPECT_EQ(before.glObjects, liveCounts().glObjects);
    EXPECT_EQ(before.interfaces, liveCounts().interfaces);

    IDirect3DPixelShader9* shader = pixelShader("float4 main() : COLOR { return 1; }\n");
    ASSERT_NE(nullptr, shader);
    ASSERT_EQ(D3D_OK, device_->SetPixelShader(shader));
    shader->AddRef();
    EXPECT_EQ(2u, shader->Release());  // the test's (kept) and the device's
    ASSERT_EQ(D3D_OK, device_->SetPixelShader(nullptr));
}

TEST(DeviceLifetime, ReleasingTheDeviceFirstKeepsGlObjectsUntilTheLastResourceGoes) {
    HWND window = createTestWindow(64, 64);
    ASSERT_NE(nullptr, window);
    IDirect3D9* direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!direct3d) {
        GTEST_SKIP() << "no GLX with core-profile contexts on this display";
    }
    D3DPRESENT_PARAMETERS parameters = presentParameters(64, 64);
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(D3D_OK, direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                             D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters, &device));
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(D3D_OK, device->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A32B32G32R32F, D3DPOOL_DEFAULT,
                                            &target, nullptr));
    IDirect3DSurface9* backBuffer = nullptr;
    ASSERT_EQ(D3D_OK, device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer));
    device->SetTexture(0, target);
    EXPECT_EQ(0u, device->Release());
    // The program still holds a texture and the back buffer: they answer.
    D3DSURFACE_DESC desc = {};
    EXPECT_EQ(D3D_OK, target->GetLevelDesc(0, &desc));
    EXPECT_EQ(64u, desc.Width);
    EXPECT_EQ(D3D_OK, backBuffer->GetDesc(&desc));
    EXPECT_EQ(D3DFMT_X8R8G8B8, desc.Format);
    EXPECT_GT(liveCounts().glObjects, 0);
    EXPECT_EQ(0u, target->Release());
    EXPECT_GT(liveCounts().glObjects, 0) << "the back buffer still needs the context";
    EXPECT_EQ(0u, backBuffer->Release());
    EXPECT_EQ(0, liveCounts().glObjects);
    EXPECT_EQ(0u, direct3d->Release());
    EXPECT_EQ(0, liveCounts().interfaces);
    DestroyWindow(window);
}

TEST_F(DeviceObjectTest, DeviceAnswersTheArgumentCasesAsTheFakeDeviceDoes) { expectDirect3D9ArgumentRules(device_); }

TEST_F(DeviceObjectTest, ScenesPairAsDirect3DDemands) {
    EXPECT_EQ(D3DERR_INVALIDCALL, device_->EndScene());
    EXPECT_EQ(D3D_OK, device_->BeginScene());
    EXPECT_EQ(D3DERR_INVALIDCALL, device_->BeginScene());
    EXPECT_EQ(D3DERR_INVALIDCALL, device_->Present(nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(D3D_OK, device_->EndScene());
    EXPECT_EQ(D3DERR_INVALIDCALL, device_->EndScene());
    EXPECT_EQ(D3D_OK, device_->Present(nullptr, nullptr, nullptr, nullptr));
}

TEST_F(DeviceObjectTest, ClearRefusesAMissingStencilWholeAndClearsWhatItsRectanglesSayInDirect3DRows) {
    IDirect3DTexture9* texture = nullptr;
    IDirect3DSurface9* surface = nullptr;
    makeTarget(4, 4, D3DFMT_A32B32G32R32F, &texture, &surface);
    ASSERT_EQ(D3D_OK, device_->SetRenderTarget(0, surface));
    const D3DCOLOR white = D3DCOLOR_ARGB(255, 255, 255, 255), black = D3DCOLOR_ARGB(0, 0, 0, 0);
    // The alpha of each of the 16 pixels, 0 where black, 1 where white.
    auto alphas = [&] {
        std::vector<float> rgba = pixelsOf(surface), alpha;
        for (size_t i = 3; i < rgba.size(); i += 4) alpha.push_back(rgba[i]);
        return alpha;
    };
    auto whiteExcept = [](std::initializer_list<int> black) {
        std::vector<float> alpha(16, 1.0f);
        for (int pixel : black) alpha[size_t(pixel)] = 0.0f;
        return alpha;
    };
    ASSERT_EQ(D3D_OK, device_->Clear(0, nullptr, D3DCLEAR_TARGET, white, 1.0f, 0));
    // D16 has no stencil: the program's clear of all three is refused whole.
    EXPECT_EQ(D3DERR_INVALIDCALL,
              device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, black, 1.0f, 0));
    EXPECT_EQ(whiteExcept({}), alphas());
    // Tests on Windows show the rectangle pointer deciding: with a count of
    // 0 it clears nothing, a null one clears all whatever the count.
    const D3DRECT topLeft = {0, 0, 2, 1};
    ASSERT_EQ(D3D_OK, device_->Clear(0, &topLeft, D3DCLEAR_TARGET, black, 1.0f, 0));
    EXPECT_EQ(whiteExcept({}), alphas());
    // The top-left 2 x 1 pixels only: row 0 is the top.
    ASSERT_EQ(D3D_OK, device_->Clear(1, &topLeft, D3DCLEAR_TARGET, black, 1.0f, 0));
    EXPECT_EQ(whiteExcept({0, 1}), alphas());
    ASSERT_EQ(D3D_OK, device_->Clear(1, nullptr, D3DCLEAR_TARGET, black, 1.0f, 0));
    EXPECT_EQ(whiteExcept({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}), alphas());
    // A null target at index 0 is refused; the target stays.
    EXPECT_EQ(D3DERR_INVALIDCALL, device_->SetRenderTarget(0, nullptr));
    IDirect3DSurface9* current = nullptr;
    ASSERT_EQ(D3D_OK, device_->GetRenderTarget(0, &current));
    EXPECT_EQ(surface, current);
    current->Release();
}

TEST_F(DeviceObjectTest, CreatePixelShaderRefusesGarbageAndNonPixelProfiles) {
    const DWORD garbage[] = {0xDEADBEEF, 0, 1, 2, 3, 4, 5, 6, 0xFFFF};
    const DWORD bigClaim[] = {kShaderContainerMagic, kShaderContainerVersion, 2, 0x7FFFFFFF, 0, 0x07230203};
    std::vector<DWORD> textureShader =
        compileHlsl("float4 main(float3 p : POSITION) : COLOR { return p.x; }\n", "main", "tx_1_0");
    ASSERT_FALSE(textureShader.empty());
    for (const DWORD* code : {garbage, bigClaim, static_cast<const DWORD*>(textureShader.data())}) {
        IDirect3DPixelShader9* shader = reinterpret_cast<IDirect3DPixelShader9*>(this);
        EXPECT_EQ(D3DERR_INVALIDCALL, device_->CreatePixelShader(code, &shader));
        EXPECT_EQ(nullptr, shader);
    }
    EXPECT_EQ(D3DERR_INVALIDCALL, device_->CreatePixelShader(nullptr, nullptr));
    // A good one hands its byte code back unchanged.
    std::vector<DWORD> code = compileHlsl("float4 main() : COLOR { return 0.5; }\n", "main", "ps_2_0");
    IDirect3DPixelShader9* shader = nullptr;
    ASSERT_EQ(D3D_OK, device_->CreatePixelShader(code.data(), &shader));
    UINT size = 0;
    ASSERT_EQ(D3D_OK, shader->GetFunction(nullptr, &size));
    EXPECT_EQ(code.size() * sizeof(DWORD), size);
    std::vector<DWORD> back(code.size());
    ASSERT_EQ(D3D_OK, shader->GetFunction(back.data(), &size));
    EXPECT_EQ(code, back);
    shader->Release();
}

TEST(DevicePresent, ScalesTheBackBufferToTheClientAreaWithTheTopRowOnTop) {
    // A window half the back buffer's size: Present scales and flips once.
    HWND window = createTestWindow(640, 512);
    ASSERT_NE(nullptr, window);
    IDirect3D9* direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!direct3d) {
        GTEST_SKIP() << "no GLX with core-profile contexts on this display";
    }
    D3DPRESENT_PARAMETERS parameters = presentParameters(kWidth, kHeight);
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(D3D_OK, direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                             D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters, &device));
    struct Quadrant {
        D3DRECT rect;
        D3DCOLOR color;
        int windowX, windowY;  // a pixel well inside it in the window
    };
    const Quadrant quadrants[] = {{{0, 0, 640, 512}, D3DCOLOR_ARGB(255, 255, 0, 0), 100, 100},
                                  {{640, 0, 1280, 512}, D3DCOLOR_ARGB(255, 0, 255, 0), 540, 100},
                                  {{0, 512, 640, 1024}, D3DCOLOR_ARGB(255, 0, 0, 255), 100, 412},
                                  {{640, 512, 1280, 1024}, D3DCOLOR_ARGB(255, 255, 255, 0), 540, 412}};
    for (const Quadrant& q : quadrants) ASSERT_EQ(D3D_OK, device->Clear(1, &q.rect, D3DCLEAR_TARGET, q.color, 1, 0));
    ASSERT_EQ(D3D_OK, device->Present(nullptr, nullptr, nullptr, nullptr));
    const NativeWindow* native = nativeWindowOf(window);
    ASSERT_NE(nullptr, native);
    Display* display = currentX11Connection()->display;
    XSync(display, False);
    XImage* image = XGetImage(display, native->window, 0, 0, 640, 512, AllPlanes, ZPixmap);
    ASSERT_NE(nullptr, image);
    for (const Quadrant& q : quadrants) {
        unsigned long pixel = XGetPixel(image, q.windowX, q.windowY);
        EXPECT_EQ(q.color & 0xFFFFFFu, pixel & 0xFFFFFFu) << "window pixel (" << q.windowX << ", " << q.windowY << ")";
    }
    XDestroyImage(image);
    EXPECT_EQ(0u, device->Release());
    EXPECT_EQ(0u, direct3d->Release());
    DestroyWindow(window);
}

}  // namespace
