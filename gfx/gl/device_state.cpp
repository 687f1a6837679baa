// The state calls: each writes the shadow record and nothing else; a draw
// hands the difference to GL.
#include <cstring>

#include "gfx/gl/device.h"
#include "gfx/gl/pixel_shader.h"
#include "gfx/gl/surface.h"
#include "gfx/gl/texture.h"

HRESULT GlDevice::SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) {
    // One render target; Direct3D 9 refuses a null target at index 0.
    if (RenderTargetIndex != 0 || !pRenderTarget) return D3DERR_INVALIDCALL;
    GlSurface* surface = glSurfaceOf(pRenderTarget);
    if (!surface || !surface->isRenderTarget()) return D3DERR_INVALIDCALL;
    surface->AddRef();
    if (renderTarget_) renderTarget_->Release();
    renderTarget_ = surface;
    return D3D_OK;
}

HRESULT GlDevice::GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) {
    if (!ppRenderTarget) return D3DERR_INVALIDCALL;
    *ppRenderTarget = nullptr;
    if (RenderTargetIndex != 0) return D3DERR_INVALIDCALL;
    if (!renderTarget_) return D3DERR_NOTFOUND;
    renderTarget_->AddRef();
    *ppRenderTarget = renderTarget_;
    return D3D_OK;
}

HRESULT GlDevice::BeginScene() {
    if (inScene_) return D3DERR_INVALIDCALL;
    inScene_ = true;
    frameWatch_.frameBegins();
    return D3D_OK;
}

HRESULT GlDevice::EndScene() {
    if (!inScene_) return D3DERR_INVALIDCALL;
    inScene_ = false;
    return D3D_OK;
}

HRESULT GlDevice::GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture) {
    if (!ppTexture) return D3DERR_INVALIDCALL;
    *ppTexture = nullptr;
    if (!isTextureStage(Stage)) return D3DERR_INVALIDCALL;
    if (textures_[Stage]) textures_[Stage]->AddRef();
    *ppTexture = textures_[Stage];
    return D3D_OK;
}

HRESULT GlDevice::SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) {
    if (!isTextureStage(Stage)) return D3DERR_INVALIDCALL;
    if (pTexture) {
        GlTextureCore* core = glTextureCoreOf(pTexture);
        if (!core || core->device != this) return D3DERR_INVALIDCALL;
    }
    if (pTexture) pTexture->AddRef();
    if (textures_[Stage]) textures_[Stage]->Release();
    textures_[Stage] = pTexture;
    return D3D_OK;
}

HRESULT GlDevice::GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) {
    if (!pValue || !isSamplerState(Sampler, Type)) return D3DERR_INVALIDCALL;
    *pValue = samplerStates_[Sampler][Type];
    return D3D_OK;
}

HRESULT GlDevice::SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) {
    if (!isSamplerState(Sampler, Type)) return D3DERR_INVALIDCALL;
    if (samplerStates_[Sampler][Type] == Value) return D3D_OK;
    samplerStates_[Sampler][Type] = Value;
    samplerDirty_ |= 1u << Sampler;
    return D3D_OK;
}

HRESULT GlDevice::SetFVF(DWORD FVF) {
    // Direct3D 9 takes any code here; a draw refuses one it cannot feed.
    fvf_ = FVF;
    return D3D_OK;
}

HRESULT GlDevice::SetPixelShader(IDirect3DPixelShader9* pShader) {
    GlPixelShader* shader = nullptr;
    if (pShader) {
        shader = glPixelShaderOf(pShader);
        if (!shader) return D3DERR_INVALIDCALL;
        shader->AddRef();
    }
    if (pixelShader_) pixelShader_->Release();
    pixelShader_ = shader;
    return D3D_OK;
}

HRESULT GlDevice::GetPixelShader(IDirect3DPixelShader9** ppShader) {
    if (!ppShader) return D3DERR_INVALIDCALL;
    if (pixelShader_) pixelShader_->AddRef();
    *ppShader = pixelShader_;
    return D3D_OK;
}

HRESULT GlDevice::SetPixelShaderConstantF(UINT StartRegister, const float* pConstantData, UINT Vector4fCount) {
    if (!pConstantData || !isConstantRange(StartRegister, Vector4fCount)) return D3DERR_INVALIDCALL;
    size_t bytes = sizeof(float) * 4 * Vector4fCount;
    // A frame re-sends the whole block while one value moves; an unchanged
    // block should not cost an upload.
    if (std::memcmp(constants_[StartRegister], pConstantData, bytes) == 0) return D3D_OK;
    std::memcpy(constants_[StartRegister], pConstantData, bytes);
    ++constantsVersion_;
    return D3D_OK;
}

HRESULT GlDevice::SetPixelShaderConstantI(UINT StartRegister, const int* pConstantData, UINT Vector4iCount) {
    if (!pConstantData || !isIntConstantRange(StartRegister, Vector4iCount)) return D3DERR_INVALIDCALL;
    std::memcpy(intConstants_[StartRegister], pConstantData, sizeof(int) * 4 * Vector4iCount);
    ++flowControlVersion_;
    return D3D_OK;
}

HRESULT GlDevice::GetPixelShaderConstantI(UINT StartRegister, int* pConstantData, UINT Vector4iCount) {
    if (!pConstantData || !isIntConstantRange(StartRegister, Vector4iCount)) return D3DERR_INVALIDCALL;
    std::memcpy(pConstantData, intConstants_[StartRegister], sizeof(int) * 4 * Vector4iCount);
    return D3D_OK;
}

HRESULT GlDevice::SetPixelShaderConstantB(UINT StartRegister, const BOOL* pConstantData, UINT BoolCount) {
    if (!pConstantData || !isBoolConstantRange(StartRegister, BoolCount)) return D3DERR_INVALIDCALL;
    // Kept as given; the shader takes any value but 0 as true.
    for (UINT i = 0; i < BoolCount; ++i) boolConstants_[StartRegister + i][0] = unsigned(pConstantData[i]);
    ++flowControlVersion_;
    return D3D_OK;
}

HRESULT GlDevice::GetPixelShaderConstantB(UINT StartRegister, BOOL* pConstantData, UINT BoolCount) {
    if (!pConstantData || !isBoolConstantRange(StartRegister, BoolCount)) return D3DERR_INVALIDCALL;
    for (UINT i = 0; i < BoolCount; ++i) pConstantData[i] = BOOL(boolConstants_[StartRegister + i][0]);
    return D3D_OK;
}

HRESULT GlDevice::GetPixelShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount) {
    if (!pConstantData || !isConstantRange(StartRegister, Vector4fCount)) return D3DERR_INVALIDCALL;
    std::memcpy(pConstantData, constants_[StartRegister], sizeof(float) * 4 * Vector4fCount);
    return D3D_OK;
}
