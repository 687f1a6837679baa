#include "bench/reload_through_layer.h"

#include "resources/noise_generator.h"

namespace {

constexpr DWORD kProgramFlags = D3DXSHADER_OPTIMIZATION_LEVEL3 | D3DXSHADER_PREFER_FLOW_CONTROL;

template <class Interface>
void release(Interface** object) {
    if (*object) (*object)->Release();
    *object = nullptr;
}

// The byte code of entry, or null with the compiler's text in *why.
ID3DXBuffer* compile(const std::string& file, const char* entry, const char* profile, std::string* why) {
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* messages = nullptr;
    HRESULT result = D3DXCompileShaderFromFileA(file.c_str(), nullptr, nullptr, entry, profile, kProgramFlags, &code,
                                                &messages, nullptr);
    if (result != D3D_OK) {
        *why =
            std::string(entry) + ": " + (messages ? static_cast<const char*>(messages->GetBufferPointer()) : "failed");
        release(&code);
    }
    release(&messages);
    return code;
}

bool createPixelShader(IDirect3DDevice9* device, const std::string& file, const char* entry,
                       IDirect3DPixelShader9** shader, std::string* why) {
    ID3DXBuffer* code = compile(file, entry, "ps_3_0", why);
    if (!code) return false;
    HRESULT result = device->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()), shader);
    code->Release();
    if (result != D3D_OK) *why = std::string("CreatePixelShader refused ") + entry;
    return result == D3D_OK;
}

}  // namespace

bool reloadThroughLayer(IDirect3DDevice9* device, const std::string& shaderFile, LayerReloadSet* set,
                        std::string* why) {
    releaseLayerReloadSet(set);
    if (!createPixelShader(device, shaderFile, "ps_main", &set->scenePixelShader, why) ||
        !createPixelShader(device, shaderFile, "ps_main_f", &set->finalPixelShader, why))
        return false;
    ID3DXBuffer* code = compile(shaderFile, "ts_main", "tx_1_0", why);
    if (!code) return false;
    HRESULT created =
        D3DXCreateTextureShader(static_cast<const DWORD*>(code->GetBufferPointer()), &set->volumeTextureShader);
    code->Release();
    if (created != D3D_OK) {
        *why = "D3DXCreateTextureShader refused ts_main";
        return false;
    }
    if (device->CreateTexture(64, 64, 1, 0, D3DFMT_A32B32G32R32F, D3DPOOL_MANAGED, &set->noiseTexture, nullptr) !=
            D3D_OK ||
        D3DXFillTexture(set->noiseTexture, fillNoiseTexel, nullptr) != D3D_OK ||
        device->CreateVolumeTexture(64, 64, 64, 0, 0, D3DFMT_L16, D3DPOOL_MANAGED, &set->noiseVolume, nullptr) !=
            D3D_OK ||
        D3DXFillVolumeTextureTX(set->noiseVolume, set->volumeTextureShader) != D3D_OK) {
        *why = "the noise texture or volume could not be made";
        return false;
    }
    return true;
}

void releaseLayerReloadSet(LayerReloadSet* set) {
    release(&set->volumeTextureShader);
    release(&set->noiseVolume);
    release(&set->noiseTexture);
    release(&set->scenePixelShader);
    release(&set->finalPixelShader);
}

namespace {

struct QuadVertex {
    float x, y, z, rhw, u, v;
};

const QuadVertex kQuad[4] = {{-0.5f, -0.5f, 0, 1, 0, 0},
                             {1279.5f, -0.5f, 0, 1, 1, 0},
                             {-0.5f, 1023.5f, 0, 1, 0, 1},
                             {1279.5f, 1023.5f, 0, 1, 1, 1}};

void drawPass(IDirect3DDevice9* device, IDirect3DSurface9* target, IDirect3DPixelShader9* shader) {
    device->SetRenderTarget(0, target);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    device->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
    device->SetPixelShader(shader);
    device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, kQuad, sizeof(QuadVertex));
}

}  // namespace

void drawLayerFirstFrame(IDirect3DDevice9* device, const LayerReloadSet& set, IDirect3DTexture9* sceneTexture,
                         IDirect3DSurface9* sceneSurface, IDirect3DSurface9* backBuffer) {
    static const float constants[64][4] = {};
    device->SetTexture(1, set.noiseTexture);
    device->SetTexture(2, set.noiseVolume);
    device->BeginScene();
    for (DWORD sampler = 0; sampler < 3; ++sampler)
        for (D3DSAMPLERSTATETYPE state : {D3DSAMP_MAGFILTER, D3DSAMP_MINFILTER, D3DSAMP_MIPFILTER})
            device->SetSamplerState(sampler, state, D3DTEXF_NONE);
    device->SetPixelShaderConstantF(0, constants[0], 64);
    drawPass(device, sceneSurface, set.scenePixelShader);
    device->SetTexture(0, sceneTexture);
    drawPass(device, backBuffer, set.finalPixelShader);
    device->EndScene();
    device->Present(nullptr, nullptr, nullptr, nullptr);
}
