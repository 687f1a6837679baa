#include "bench/frame_workload.h"

#include <cstdint>
#include <cstring>

#include "tests/gl/device_test_support.h"
#include "win32/win32.h"

namespace {

bool compileEntry(const std::string& file, const char* entry, const char* profile, std::vector<DWORD>* code,
                  std::string* why) {
    ID3DXBuffer* shader = nullptr;
    ID3DXBuffer* messages = nullptr;
    HRESULT result =
        D3DXCompileShaderFromFileA(file.c_str(), nullptr, nullptr, entry, profile, 0, &shader, &messages, nullptr);
    if (SUCCEEDED(result) && shader) {
        code->resize(shader->GetBufferSize() / sizeof(DWORD));
        std::memcpy(code->data(), shader->GetBufferPointer(), code->size() * sizeof(DWORD));
    } else {
        *why = std::string("compiling ") + entry +
               " failed: " + (messages ? static_cast<const char*>(messages->GetBufferPointer()) : "no message");
    }
    if (shader) shader->Release();
    if (messages) messages->Release();
    return why->empty();
}

// Values in [-1, 1) as the program's noise has them; which values does not
// matter for the cost of a frame, only that both sides read the same.
VOID WINAPI fillNoise(D3DXVECTOR4* out, const D3DXVECTOR2*, const D3DXVECTOR2*, LPVOID data) {
    uint32_t* state = static_cast<uint32_t*>(data);
    float values[4];
    for (float& value : values) {
        *state ^= *state << 13;
        *state ^= *state >> 17;
        *state ^= *state << 5;
        value = float(*state >> 8) / float(1u << 23) - 1.0f;
    }
    *out = {values[0], values[1], values[2], values[3]};
}

bool buildResources(const std::string& file, FrameWorkload* w, std::string* why) {
    IDirect3DDevice9* device = w->device;
    std::vector<DWORD> volumeCode;
    if (!compileEntry(file, "ps_main", "ps_3_0", &w->sceneCode, why) ||
        !compileEntry(file, "ps_main_f", "ps_3_0", &w->finalCode, why) ||
        !compileEntry(file, "ts_main", "tx_1_0", &volumeCode, why))
        return false;
    if (FAILED(device->CreatePixelShader(w->sceneCode.data(), &w->scenePixelShader)) ||
        FAILED(device->CreatePixelShader(w->finalCode.data(), &w->finalPixelShader))) {
        *why = "CreatePixelShader refused a compiled shader";
        return false;
    }
    ID3DXTextureShader* volumeShader = nullptr;
    if (FAILED(D3DXCreateTextureShader(volumeCode.data(), &volumeShader)) ||
        FAILED(device->CreateTexture(kFrameWidth, kFrameHeight, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A32B32G32R32F,
                                     D3DPOOL_DEFAULT, &w->sceneTexture, nullptr)) ||
        FAILED(w->sceneTexture->GetSurfaceLevel(0, &w->sceneSurface)) ||
        FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &w->backBufferSurface)) ||
        FAILED(device->CreateTexture(64, 64, 1, 0, D3DFMT_A32B32G32R32F, D3DPOOL_MANAGED, &w->noiseTexture, nullptr)) ||
        FAILED(device->CreateVolumeTexture(64, 64, 64, 0, 0, D3DFMT_L16, D3DPOOL_MANAGED, &w->noiseVolume, nullptr))) {
        if (volumeShader) volumeShader->Release();
        *why = "the targets and textures could not be created";
        return false;
    }
    uint32_t seed = 0x2545F491u;
    D3DXFillTexture(w->noiseTexture, fillNoise, &seed);
    D3DXFillVolumeTextureTX(w->noiseVolume, volumeShader);
    volumeShader->Release();
    device->SetTexture(1, w->noiseTexture);
    device->SetTexture(2, w->noiseVolume);
    device->SetSamplerState(2, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR);
    device->SetSamplerState(2, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR);
    return true;
}

template <class Interface>
void release(Interface** object) {
    if (*object) (*object)->Release();
    *object = nullptr;
}

}  // namespace

bool openFrameWorkload(const std::string& shaderFile, FrameWorkload* out, std::string* why) {
    // A popup of the back buffer's size, so that Present copies unscaled.
    out->window = createTestWindow(int(kFrameWidth), int(kFrameHeight));
    if (!out->window) {
        *why = "no window: is DISPLAY set? (tests/with-xvfb starts an Xvfb)";
        return false;
    }
    out->direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!out->direct3d) {
        *why = "Direct3DCreate9: no OpenGL on this display";
        return false;
    }
    // The program's parameters, but no wait for a vertical blank: a frame
    // then costs what its work costs wherever the benchmark runs.
    D3DPRESENT_PARAMETERS parameters = presentParameters(kFrameWidth, kFrameHeight);
    parameters.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    if (FAILED(out->direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, out->window,
                                           D3DCREATE_HARDWARE_VERTEXPROCESSING, &parameters, &out->device))) {
        *why = "CreateDevice failed";
        return false;
    }
    return buildResources(shaderFile, out, why);
}

void closeFrameWorkload(FrameWorkload* w) {
    if (w->device) {
        for (DWORD stage = 0; stage < 3; ++stage) w->device->SetTexture(stage, nullptr);
        w->device->SetPixelShader(nullptr);
    }
    release(&w->scenePixelShader);
    release(&w->finalPixelShader);
    release(&w->sceneSurface);
    release(&w->sceneTexture);
    release(&w->backBufferSurface);
    release(&w->noiseTexture);
    release(&w->noiseVolume);
    release(&w->device);
    release(&w->direct3d);
    if (w->window) DestroyWindow(w->window);
    w->window = nullptr;
}
