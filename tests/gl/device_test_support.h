// What the device tests share: a window of the X11 layer with a device on
// it, pixel shaders compiled from HLSL text through the real compiler, the
// full-target quad, and read-back of targets as floats.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/d3d9.h"
#include "gfx/d3dx9.h"

constexpr UINT kWidth = 1280;
constexpr UINT kHeight = 1024;

HWND createTestWindow(int width, int height);
D3DPRESENT_PARAMETERS presentParameters(UINT width, UINT height);
// A window of width x height with a device of the program's presentation
// parameters on it; the test skips when no GL can be had (the caller sees
// IsSkipped()).
void openDeviceOnWindow(UINT width, UINT height, HWND* window, IDirect3D9** direct3d, IDirect3DDevice9** device);

// One pass's geometry: a strip covering a width x height target as the
// program's quad does, texture coordinates running from (u0, v0) at the
// top-left edge to (u1, v1) at the bottom-right edge.
void drawQuad(IDirect3DDevice9* device, UINT width, UINT height, float u0 = 0, float v0 = 0, float u1 = 1,
              float v1 = 1);

// A sampler's three filters at once.
void setFilters(IDirect3DDevice9* device, DWORD sampler, DWORD filter);

// Float RGBA per pixel, rows from the top; fails the test when unreadable.
std::vector<float> pixelsOf(IDirect3DSurface9* surface);
std::vector<float> pixelsOf(IDirect3DTexture9* texture);

// Byte code of entry in hlsl, or empty with the compiler's messages added
// to the test's failures; flags as D3DXCompileShaderFromFileA takes them.
std::vector<DWORD> compileHlsl(const std::string& hlsl, const char* entry, const char* profile, DWORD flags = 0);

// A window of kWidth x kHeight with a device of the program's presentation
// parameters on it; skips the test when no GL can be had. TearDown releases
// everything and checks that nothing of GL or the interfaces is left.
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    IDirect3DPixelShader9* pixelShader(const std::string& hlsl, const char* profile = "ps_3_0", DWORD flags = 0);
    // A render-target texture with its level-0 surface.
    void makeTarget(UINT width, UINT height, D3DFORMAT format, IDirect3DTexture9** texture,
                    IDirect3DSurface9** surface);
    // Draws the quad with shader into target (a full pass: clear, draw).
    void pass(IDirect3DSurface9* target, IDirect3DPixelShader9* shader, UINT width, UINT height, float u0 = 0,
              float v0 = 0, float u1 = 1, float v1 = 1);
    // A scene of one pass over a square float target with c0 set, and what
    // the shader wrote at pixel (1, 1); the test fails when unreadable.
    std::vector<float> pixelOfPass(IDirect3DSurface9* target, UINT side, IDirect3DPixelShader9* shader,
                                   const float c0[4]);

    HWND window_ = nullptr;
    IDirect3D9* direct3d_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
    // Released in TearDown, before the leak check.
    std::vector<IUnknown*> keep_;
};
