// The back buffer's draws, straight into the window (its client area the
// back buffer's size) or into the back buffer's own renderbuffer (the
// window resized): the same pixels either way, in Direct3D's rows, and the
// same picture on screen after Present.
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "gfx/gl/live_counts.h"
#include "gfx/gl/test_readback.h"
#include "tests/gl/device_test_support.h"
#include "win32/win32.h"
#include "win32/x11/native_window.h"
#include "win32/x11/x11_connection.h"

// After GoogleTest, whose names Xlib's macros would meet.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

constexpr UINT kSide = 64;

struct Path {
    const char* name;
    int windowWidth;  // the back buffer is kSide x kSide
    bool intoWindow;
};

// A narrower window has the frame scaled into it, which needs the copy; a
// wider one shows it unscaled, at its size, as the first does.
const Path kPaths[] = {{"IntoTheWindow", int(kSide), true}, {"ThroughTheRenderbuffer", 48, false}};

struct ScreenVertex {
    float x, y, z, rhw;
};

struct Rgb {
    float r, g, b;
};

// Resized from outside, as a user or the window manager would; the layer
// learns it from the X server's event, which the message loop reads.
bool resizeWindow(HWND window, int width, int height) {
    const NativeWindow* native = nativeWindowOf(window);
    if (!native) return false;
    Display* display = currentX11Connection()->display;
    XResizeWindow(display, native->window, unsigned(width), unsigned(height));
    XSync(display, False);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
        RECT client = {};
        if (GetClientRect(window, &client) && client.right == width && client.bottom == height) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

class BackBufferPathTest : public ::testing::TestWithParam<Path> {
protected:
    void SetUp() override {
        openDeviceOnWindow(kSide, kSide, &window_, &direct3d_, &device_);
        if (IsSkipped() || HasFatalFailure()) return;
        if (GetParam().windowWidth != int(kSide)) {
            ASSERT_TRUE(resizeWindow(window_, GetParam().windowWidth, int(kSide)));
        }
        ASSERT_EQ(D3D_OK, device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer_));
        ASSERT_EQ(D3D_OK, device_->SetRenderTarget(0, backBuffer_));
        ASSERT_EQ(D3D_OK, device_->BeginScene());
    }

    // Ends the frame's scene, presents, and begins the next one.
    void present() {
        ASSERT_EQ(D3D_OK, device_->EndScene());
        ASSERT_EQ(D3D_OK, device_->Present(nullptr, nullptr, nullptr, nullptr));
        ASSERT_EQ(D3D_OK, device_->BeginScene());
    }

    void TearDown() override {
        if (device_) device_->EndScene();
        for (IUnknown* object : keep_) object->Release();
        if (backBuffer_) backBuffer_->Release();
        if (device_) {
            EXPECT_EQ(0u, device_->Release());
        }
        if (direct3d_) {
            EXPECT_EQ(0u, direct3d_->Release());
        }
        if (window_) DestroyWindow(window_);
        EXPECT_EQ(0, liveCounts().glObjects) << "GL objects leaked";
        EXPECT_EQ(0, liveCounts().interfaces) << "interface objects leaked";
    }

    IDirect3DPixelShader9* shader(const std::string& hlsl) {
        std::vector<DWORD> code = compileHlsl(hlsl, "main", "ps_3_0");
        IDirect3DPixelShader9* created = nullptr;
        if (!code.empty()) {
            EXPECT_EQ(D3D_OK, device_->CreatePixelShader(code.data(), &created));
        }
        if (created) keep_.push_back(created);
        return created;
    }

    void drawTriangles(const std::vector<ScreenVertex>& vertices) {
        device_->SetFVF(D3DFVF_XYZRHW);
        ASSERT_EQ(D3D_OK, device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(vertices.size() / 3), vertices.data(),
                                                   sizeof(ScreenVertex)));
    }

    // A rectangle from column left to right (exclusive), every row, at depth z.
    void drawColumns(float left, float right, float z) {
        float top = -0.5f, bottom = float(kSide) - 0.5f;
        left -= 0.5f;
        right -= 0.5f;
        drawTriangles({{left, top, z, 1},
                       {right, top, z, 1},
                       {left, bottom, z, 1},
                       {left, bottom, z, 1},
                       {right, top, z, 1},
                       {right, bottom, z, 1}});
    }

    // The draws went where this path sends them, and the pixels read back
    // as expected at every pixel, to within the 8-bit channel's rounding.
    void expectPixels(const std::function<Rgb(int, int)>& expected, const std::string& what) {
        EXPECT_EQ(GetParam().intoWindow, backBufferIsInWindow(device_)) << what;
        std::vector<float> rgba = pixelsOf(backBuffer_);
        ASSERT_EQ(size_t(kSide) * kSide * 4, rgba.size());
        int wrong = 0;
        for (int y = 0; y < int(kSide); ++y) {
            for (int x = 0; x < int(kSide); ++x) {
                const float* got = &rgba[(size_t(y) * kSide + size_t(x)) * 4];
                Rgb want = expected(x, y);
                bool near = std::abs(got[0] - want.r) <= 0.6f / 255 && std::abs(got[1] - want.g) <= 0.6f / 255 &&
                            std::abs(got[2] - want.b) <= 0.6f / 255;
                if (!near && wrong++ < 4)
                    ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") is (" << got[0] << ", " << got[1]
                                  << ", " << got[2] << "), expected (" << want.r << ", " << want.g << ", " << want.b
                                  << ")";
            }
        }
        EXPECT_EQ(0, wrong) << what << ": pixels wrong";
    }

    HWND window_ = nullptr;
    IDirect3D9* direct3d_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
    IDirect3DSurface9* backBuffer_ = nullptr;
    std::vector<IUnknown*> keep_;
};

float centre(int i) { return (float(i) + 0.5f) / float(kSide); }

TEST_P(BackBufferPathTest, ShadersSeeDirect3DsRowsTheTopOneFirst) {
    // uv runs over the quad from (0, 0) at the top-left edge to (1, 1) at
    // the bottom-right one, a 64th a pixel. Direct3D documents VPOS as the
    // pixel's screen position and ddx/ddy as the rates of change along
    // screen x and y, y growing downwards: both derivatives are positive.
    const struct {
        const char* what;
        const char* hlsl;
        std::function<Rgb(int, int)> expected;
    } cases[] = {
        {"TEXCOORD0", "float4 main(float2 uv : TEXCOORD0) : COLOR { return float4(uv, 0, 1); }",
         [](int x, int y) {
             return Rgb{centre(x), centre(y), 0};
         }},
        {"VPOS", "float4 main(float2 p : VPOS) : COLOR { return float4(p / 255.0, 0, 1); }",
         [](int x, int y) {
             return Rgb{float(x) / 255, float(y) / 255, 0};
         }},
        {"ddx and ddy",
         "float4 main(float2 uv : TEXCOORD0, float2 p : VPOS) : COLOR {\n"
         "    return float4(0.5 + 16 * ddx(uv.x), 0.5 + 16 * ddy(uv.y), 0.5 + 0.25 * ddy(p.y), 1);\n"
         "}",
         [](int, int) {
             return Rgb{0.75f, 0.75f, 0.75f};
         }},
    };
    for (const auto& c : cases) {
        IDirect3DPixelShader9* pixelShader = shader(c.hlsl);
        ASSERT_NE(nullptr, pixelShader) << c.what;
        ASSERT_EQ(D3D_OK, device_->SetPixelShader(pixelShader));
        drawQuad(device_, kSide, kSide);
        expectPixels(c.expected, c.what);
        present();
    }
}

TEST_P(BackBufferPathTest, CullingDropsCounterClockwiseTrianglesOnScreen) {
    // D3DRS_CULLMODE's default, D3DCULL_CCW, culls the triangles whose
    // vertices run counter-clockwise on screen. The depth buffer cleared to
    // the near plane: draws there need nothing of it.
    ASSERT_EQ(D3D_OK,
              device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_ARGB(255, 0, 0, 0), 0.0f, 0));
    ASSERT_EQ(D3D_OK, device_->SetPixelShader(shader("float4 main() : COLOR { return float4(1, 1, 0, 1); }")));
    // A quarter pixel off the pixel centres (whole coordinates in Direct3D),
    // so that no centre lies on an edge.
    drawTriangles({{0.25f, 0.25f, 0, 1},
                   {32.25f, 0.25f, 0, 1},
                   {0.25f, 64.25f, 0, 1},  // clockwise, left
                   {32.25f, 0.25f, 0, 1},
                   {32.25f, 64.25f, 0, 1},
                   {64.25f, 0.25f, 0, 1}});  // counter-clockwise
    expectPixels(
        [](int x, int y) {
            bool inClockwise = x >= 1 && y >= 1 && float(x) + float(y) / 2 < 32.375f;
            return inClockwise ? Rgb{1, 1, 0} : Rgb{0, 0, 0};
        },
        "culling");
}

TEST_P(BackBufferPathTest, ClearRectanglesCountRowsFromTheTop) {
    ASSERT_EQ(D3D_OK, device_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(255, 255, 255, 255), 1.0f, 0));
    // With the depth buffer too, whose clear goes elsewhere than the colour's
    // when the colour is in the window.
    const D3DRECT rects[] = {{0, 0, 2, 1}, {60, 62, 64, 64}};
    ASSERT_EQ(D3D_OK,
              device_->Clear(2, rects, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_ARGB(255, 0, 0, 255), 1.0f, 0));
    expectPixels(
        [](int x, int y) {
            bool cleared = (y == 0 && x < 2) || (y >= 62 && x >= 60);
            return cleared ? Rgb{0, 0, 1} : Rgb{1, 1, 1};
        },
        "clear rectangles");
}

VOID WINAPI fillWithCoordinates(D3DXVECTOR4* out, const D3DXVECTOR2* texCoord, const D3DXVECTOR2*, LPVOID) {
    *out = {texCoord->x, texCoord->y, 0.0f, 1.0f};
}

TEST_P(BackBufferPathTest, FixedFunctionDrawsTheTexturesTopRowOnTop) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3D_OK, device_->CreateTexture(kSide, kSide, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr));
    keep_.push_back(texture);
    ASSERT_EQ(D3D_OK, D3DXFillTexture(texture, fillWithCoordinates, nullptr));
    ASSERT_EQ(D3D_OK, device_->SetTexture(0, texture));
    ASSERT_EQ(D3D_OK, device_->SetPixelShader(nullptr));
    drawQuad(device_, kSide, kSide);
    expectPixels([](int x, int y) { return Rgb{centre(x), centre(y), 0}; }, "fixed function");
    ASSERT_EQ(D3D_OK, device_->SetTexture(0, nullptr));
}

TEST_P(BackBufferPathTest, ADrawThatNeedsTheDepthBufferSeesWhatTheFrameCleared) {
    // Cleared to the near plane: draws at depth 0 pass Direct3D's
    // less-or-equal test everywhere and need no depth buffer; one behind it
    // fails everywhere, which only the depth buffer can tell.
    ASSERT_EQ(D3D_OK,
              device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_ARGB(255, 255, 0, 0), 0.0f, 0));
    ASSERT_EQ(D3D_OK, device_->SetPixelShader(shader("float4 main() : COLOR { return float4(0, 1, 0, 1); }")));
    drawColumns(0, 32, 0.0f);
    EXPECT_EQ(GetParam().intoWindow, backBufferIsInWindow(device_));
    drawColumns(32, 64, 0.5f);
    EXPECT_FALSE(backBufferIsInWindow(device_)) << "the window has no depth buffer";
    auto expected = [](int x, int) { return x < 32 ? Rgb{0, 1, 0} : Rgb{1, 0, 0}; };
    std::vector<float> rgba = pixelsOf(backBuffer_);
    for (int x : {0, 31, 32, 63}) {
        for (int y : {0, 63}) {
            const float* got = &rgba[(size_t(y) * kSide + size_t(x)) * 4];
            Rgb want = expected(x, y);
            EXPECT_EQ(want.r, got[0]) << "pixel (" << x << ", " << y << ")";
            EXPECT_EQ(want.g, got[1]) << "pixel (" << x << ", " << y << ")";
        }
    }
}

TEST_P(BackBufferPathTest, PresentShowsTheBackBufferWithItsTopRowOnTop) {
    struct Quadrant {
        D3DRECT rect;
        D3DCOLOR color;
    };
    const Quadrant quadrants[] = {{{0, 0, 32, 32}, D3DCOLOR_ARGB(255, 255, 0, 0)},
                                  {{32, 0, 64, 32}, D3DCOLOR_ARGB(255, 0, 255, 0)},
                                  {{0, 32, 32, 64}, D3DCOLOR_ARGB(255, 0, 0, 255)},
                                  {{32, 32, 64, 64}, D3DCOLOR_ARGB(255, 255, 255, 0)}};
    // Two frames, so that the second one's place is decided after a Present.
    for (int frame = 0; frame < 2; ++frame) {
        for (const Quadrant& q : quadrants)
            ASSERT_EQ(D3D_OK, device_->Clear(1, &q.rect, D3DCLEAR_TARGET, q.color, 1, 0));
        EXPECT_EQ(GetParam().intoWindow, backBufferIsInWindow(device_)) << "frame " << frame;
        present();
    }
    const NativeWindow* native = nativeWindowOf(window_);
    ASSERT_NE(nullptr, native);
    Display* display = currentX11Connection()->display;
    XSync(display, False);
    const int width = GetParam().windowWidth;
    XImage* image = XGetImage(display, native->window, 0, 0, unsigned(width), kSide, AllPlanes, ZPixmap);
    ASSERT_NE(nullptr, image);
    for (const Quadrant& q : quadrants) {
        // The quadrant's centre, scaled to the window.
        int x = (q.rect.x1 + 16) * width / int(kSide), y = q.rect.y1 + 16;
        EXPECT_EQ(q.color & 0xFFFFFFu, XGetPixel(image, x, y) & 0xFFFFFFu) << "window pixel (" << x << ", " << y << ")";
    }
    XDestroyImage(image);
}

TEST_P(BackBufferPathTest, AReadKeepsTheDrawsOutOfTheWindowUntilPresent) {
    ASSERT_EQ(D3D_OK, device_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(255, 0, 0, 255), 1.0f, 0));
    expectPixels([](int, int) { return Rgb{0, 0, 1}; }, "first clear");
    ASSERT_EQ(D3D_OK, device_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(255, 0, 255, 0), 1.0f, 0));
    EXPECT_FALSE(backBufferIsInWindow(device_)) << "a draw after a read";
    present();
    ASSERT_EQ(D3D_OK, device_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(255, 255, 0, 0), 1.0f, 0));
    expectPixels([](int, int) { return Rgb{1, 0, 0}; }, "a clear after the next Present");
}

TEST_P(BackBufferPathTest, EachFrameGoesWhereTheWindowsSizeThenSays) {
    // This path's frame, then the other path's once the window is resized.
    const int otherWidth = GetParam().intoWindow ? kPaths[1].windowWidth : int(kSide);
    for (bool intoWindow : {GetParam().intoWindow, !GetParam().intoWindow}) {
        ASSERT_EQ(D3D_OK, device_->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(255, 0, 255, 0), 1.0f, 0));
        EXPECT_EQ(intoWindow, backBufferIsInWindow(device_));
        present();
        ASSERT_TRUE(resizeWindow(window_, otherWidth, int(kSide)));
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, BackBufferPathTest, ::testing::ValuesIn(kPaths),
                         [](const ::testing::TestParamInfo<Path>& info) { return std::string(info.param.name); });

}  // namespace
