// What both sides of the frame benchmark draw from: a window of the X11
// layer with the program's device on it, the shader set compiled from one
// .fx file, and the resources the program builds at load (the float scene
// target, the back buffer, the noise texture and the filled noise volume).
#pragma once

#include <string>
#include <vector>

#include "gfx/d3d9.h"
#include "gfx/d3dx9.h"

constexpr UINT kFrameWidth = 1280;
constexpr UINT kFrameHeight = 1024;

struct FrameWorkload {
    HWND window = nullptr;
    IDirect3D9* direct3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    std::vector<DWORD> sceneCode, finalCode;  // ps_main, ps_main_f as compiled
    IDirect3DPixelShader9* scenePixelShader = nullptr;
    IDirect3DPixelShader9* finalPixelShader = nullptr;
    IDirect3DTexture9* sceneTexture = nullptr;
    IDirect3DSurface9* sceneSurface = nullptr;
    IDirect3DSurface9* backBufferSurface = nullptr;
    IDirect3DTexture9* noiseTexture = nullptr;
    IDirect3DVolumeTexture9* noiseVolume = nullptr;
};

// Opens the window and the device (no vertical-blank wait, so that a frame
// costs what its work costs), compiles ps_main, ps_main_f and ts_main of
// shaderFile and builds the resources as the program's load does. False
// with the reason in *why.
bool openFrameWorkload(const std::string& shaderFile, FrameWorkload* out, std::string* why);
void closeFrameWorkload(FrameWorkload* workload);
