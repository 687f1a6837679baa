#include "bench/frame_device_passes.h"

namespace {

struct QuadVertex {
    float x, y, z, rhw, u, v;
};

// The program's full-screen quad: pixel centres at whole coordinates.
const QuadVertex kQuad[4] = {
    {-0.5f, -0.5f, 0.0f, 1.0f, 0.0f, 0.0f},
    {kFrameWidth - 0.5f, -0.5f, 0.0f, 1.0f, 1.0f, 0.0f},
    {-0.5f, kFrameHeight - 0.5f, 0.0f, 1.0f, 0.0f, 1.0f},
    {kFrameWidth - 0.5f, kFrameHeight - 0.5f, 0.0f, 1.0f, 1.0f, 1.0f},
};

void passInto(IDirect3DDevice9* device, IDirect3DSurface9* target) {
    device->SetRenderTarget(0, target);
    // Refused by the device, since D16 has no stencil, exactly as in the
    // program; the call is made all the same because the program makes it.
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
}

}  // namespace

void drawDeviceFrame(const FrameWorkload& w, const float (&constants)[64][4], DWORD filter) {
    IDirect3DDevice9* device = w.device;
    if (device->BeginScene() == D3D_OK) {
        for (DWORD sampler = 0; sampler < 3; ++sampler) {
            device->SetSamplerState(sampler, D3DSAMP_MAGFILTER, filter);
            device->SetSamplerState(sampler, D3DSAMP_MINFILTER, filter);
            device->SetSamplerState(sampler, D3DSAMP_MIPFILTER, filter);
        }
        device->SetPixelShaderConstantF(0, constants[0], 64);
        device->SetPixelShader(w.scenePixelShader);
        passInto(device, w.sceneSurface);
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, kQuad, sizeof(QuadVertex));
        passInto(device, w.backBufferSurface);
        device->SetTexture(0, w.sceneTexture);
        device->SetPixelShader(w.finalPixelShader);
        device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, kQuad, sizeof(QuadVertex));
    }
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
}
