#include "gfx/fake/fake_device.h"

#include <cstring>

#include "fake/trace.h"
#include "gfx/fake/fake_state.h"

namespace {

std::string number(uint64_t value) { return std::to_string(value); }

// "0 -> texture1": the result and what the out-pointer received.
std::string madeText(HRESULT result, const void* made) { return resultText(result) + " -> " + nameOf(made); }

// Every component that is not 0, as "c0.x=0.5"; the block in one line.
std::string constantsText(UINT start, const float* data, UINT count) {
    static const char components[] = "xyzw";
    std::string text = "{";
    for (UINT i = 0; data && i < count * 4; ++i) {
        if (data[i] != 0.0f) {
            text += (text.size() > 1 ? ", c" : "c") + number(start + i / 4) + "." + components[i % 4] + "=" +
                    floatText(data[i]);
        }
    }
    return text + "}";
}

}  // namespace

FakeDevice::FakeDevice(const D3DPRESENT_PARAMETERS& parameters) : FakeInterface("device"), parameters(parameters) {
    D3DSURFACE_DESC desc = {parameters.BackBufferFormat, D3DRTYPE_SURFACE,
                            D3DUSAGE_RENDERTARGET,       D3DPOOL_DEFAULT,
                            parameters.MultiSampleType,  parameters.MultiSampleQuality,
                            parameters.BackBufferWidth,  parameters.BackBufferHeight};
    backBuffer = makeFakeObject<FakeSurface>(this, desc);
    renderTarget = backBuffer;
    backBuffer->holdByDevice();
    for (auto& stage : samplerStates) {
        memcpy(stage, kDefaultSamplerStates, sizeof kDefaultSamplerStates);
    }
}

template <class Interface>
void FakeDevice::bind(Interface*& slot, Interface* next) {
    if (FakeObject* taken = fakeObjectOf(next)) {
        taken->holdByDevice();
    }
    if (FakeObject* left = fakeObjectOf(slot)) {
        left->letGoByDevice();
    }
    slot = next;
}

void FakeDevice::lastReferenceGone() {
    for (auto& texture : textures) {
        bind<IDirect3DBaseTexture9>(texture, nullptr);
    }
    bind<IDirect3DSurface9>(renderTarget, nullptr);
    bind<IDirect3DPixelShader9>(pixelShader, nullptr);
    if (fakeDirect3D().lastDevice == this) {
        fakeDirect3D().lastDevice = nullptr;
    }
}

HRESULT FakeDevice::Present(const RECT* source, const RECT* dest, HWND window, const RGNDATA* dirty) {
    HRESULT result = inScene ? D3DERR_INVALIDCALL : scriptedResult("Present").value_or(D3D_OK);
    traceMethod("Present(" + nameOf(source) + ", " + nameOf(dest) + ", " + nameOf(window) + ", " + nameOf(dirty) + ")",
                resultText(result));
    return result;
}

HRESULT FakeDevice::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** out) {
    std::string call = "GetBackBuffer(" + number(swapChain) + ", " + number(index) + ", " + number(type) + ")";
    if (out) {
        *out = nullptr;
    }
    HRESULT result = D3D_OK;
    if (auto scripted = scriptedResult("GetBackBuffer")) {
        result = *scripted;
    } else if (!out || swapChain != 0 || index != 0 || type != D3DBACKBUFFER_TYPE_MONO) {
        result = D3DERR_INVALIDCALL;
    } else {
        *out = backBuffer;
    }
    traceMethod(call, madeText(result, out ? *out : nullptr));
    if (out && *out) {
        backBuffer->takeReference();
    }
    return result;
}

HRESULT FakeDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DTexture9** out, HANDLE* shared) {
    std::string call = "CreateTexture(" + number(width) + ", " + number(height) + ", " + number(levels) + ", " +
                       number(usage) + ", " + number(format) + ", " + number(pool) + ", " + nameOf(shared) + ")";
    if (out) {
        *out = nullptr;
    }
    HRESULT result = D3D_OK;
    const TextureRequest request = {width, height, 1, levels, usage, pool, shared, false};
    if (auto scripted = scriptedResult("CreateTexture")) {
        result = *scripted;
    } else if (!out) {
        result = D3DERR_INVALIDCALL;
    } else if ((result = checkTextureRequest(request)) == D3D_OK) {
        TextureShape shape = {width, height, 1, levelCountOf(request), usage, format, pool};
        *out = makeFakeObject<FakeTexture>(this, shape);
    }
    traceMethod(call, madeText(result, out ? *out : nullptr));
    return result;
}

HRESULT FakeDevice::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                IDirect3DSurface9** out, HANDLE* shared) {
    std::string call = "CreateOffscreenPlainSurface(" + number(width) + ", " + number(height) + ", " + number(format) +
                       ", " + number(pool) + ", " + nameOf(shared) + ")";
    if (out) {
        *out = nullptr;
    }
    HRESULT result = D3D_OK;
    if (auto scripted = scriptedResult("CreateOffscreenPlainSurface")) {
        result = *scripted;
    } else if (!out) {
        result = D3DERR_INVALIDCALL;
    } else if ((result = checkOffscreenPlainSurfaceRequest(width, height, pool, shared)) == D3D_OK) {
        D3DSURFACE_DESC desc = {format, D3DRTYPE_SURFACE, 0, pool, D3DMULTISAMPLE_NONE, 0, width, height};
        *out = makeFakeObject<FakeSurface>(this, desc, false);
    }
    traceMethod(call, madeText(result, out ? *out : nullptr));
    return result;
}

HRESULT FakeDevice::GetRenderTargetData(IDirect3DSurface9* source, IDirect3DSurface9* destination) {
    auto* from = dynamic_cast<FakeSurface*>(fakeObjectOf(source));
    auto* to = dynamic_cast<FakeSurface*>(fakeObjectOf(destination));
    HRESULT result = D3DERR_INVALIDCALL;
    if (auto scripted = scriptedResult("GetRenderTargetData")) {
        result = *scripted;
    } else if (from && to) {
        result = checkRenderTargetData(from->description(), to->description());
    }
    traceMethod("GetRenderTargetData(" + nameOf(source) + ", " + nameOf(destination) + ")", resultText(result));
    return result;
}

HRESULT FakeDevice::CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage, D3DFORMAT format,
                                        D3DPOOL pool, IDirect3DVolumeTexture9** out, HANDLE* shared) {
    std::string call = "CreateVolumeTexture(" + number(width) + ", " + number(height) + ", " + number(depth) + ", " +
                       number(levels) + ", " + number(usage) + ", " + number(format) + ", " + number(pool) + ", " +
                       nameOf(shared) + ")";
    if (out) {
        *out = nullptr;
    }
    HRESULT result = D3D_OK;
    const TextureRequest request = {width, height, depth, levels, usage, pool, shared, true};
    if (auto scripted = scriptedResult("CreateVolumeTexture")) {
        result = *scripted;
    } else if (!out) {
        result = D3DERR_INVALIDCALL;
    } else if ((result = checkTextureRequest(request)) == D3D_OK) {
        TextureShape shape = {width, height, depth, levelCountOf(request), usage, format, pool};
        *out = makeFakeObject<FakeVolumeTexture>(this, shape);
    }
    traceMethod(call, madeText(result, out ? *out : nullptr));
    return result;
}

HRESULT FakeDevice::SetRenderTarget(DWORD index, IDirect3DSurface9* target) {
    // Direct3D 9 refuses to leave render target 0 empty, and targets other
    // than 0 do not exist here.
    HRESULT result = index != 0 || !target ? D3DERR_INVALIDCALL : D3D_OK;
    traceMethod("SetRenderTarget(" + number(index) + ", " + nameOf(target) + ")", resultText(result));
    if (result == D3D_OK) {
        bind(renderTarget, target);
    }
    return result;
}

HRESULT FakeDevice::GetRenderTarget(DWORD index, IDirect3DSurface9** out) {
    HRESULT result = index != 0 || !out ? D3DERR_INVALIDCALL : D3D_OK;
    if (out) {
        *out = result == D3D_OK ? renderTarget : nullptr;
    }
    traceMethod("GetRenderTarget(" + number(index) + ")", madeText(result, out ? *out : nullptr));
    if (out && *out) {
        fakeObjectOf(*out)->takeReference();
    }
    return result;
}

HRESULT FakeDevice::BeginScene() {
    HRESULT result = inScene ? D3DERR_INVALIDCALL : scriptedResult("BeginScene").value_or(D3D_OK);
    traceMethod("BeginScene()", resultText(result));
    if (result == D3D_OK) {
        inScene = true;
    }
    return result;
}

HRESULT FakeDevice::EndScene() {
    HRESULT result = inScene ? D3D_OK : D3DERR_INVALIDCALL;
    traceMethod("EndScene()", resultText(result));
    inScene = false;
    return result;
}

bool FakeDevice::renderTargetHasDepth() const {
    // Read directly: a GetDesc here would enter the trace.
    auto* target = dynamic_cast<FakeSurface*>(fakeObjectOf(renderTarget));
    return parameters.EnableAutoDepthStencil && target && target->description().Width <= parameters.BackBufferWidth &&
           target->description().Height <= parameters.BackBufferHeight;
}

HRESULT FakeDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
    HRESULT result = checkClear(count, rects, flags, z, renderTargetHasDepth(),
                                depthFormatHasStencil(parameters.AutoDepthStencilFormat));
    traceMethod("Clear(" + number(count) + ", " + nameOf(rects) + ", " + hexNumber(flags) + ", " + hexNumber(color) +
                    ", " + floatText(z) + ", " + number(stencil) + ")",
                resultText(result));
    return result;
}

HRESULT FakeDevice::GetTexture(DWORD stage, IDirect3DBaseTexture9** out) {
    HRESULT result = !isTextureStage(stage) || !out ? D3DERR_INVALIDCALL : D3D_OK;
    if (out) {
        *out = result == D3D_OK ? textures[stage] : nullptr;
    }
    traceMethod("GetTexture(" + number(stage) + ")", madeText(result, out ? *out : nullptr));
    if (out && *out) {
        fakeObjectOf(*out)->takeReference();
    }
    return result;
}

HRESULT FakeDevice::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    HRESULT result = isTextureStage(stage) ? D3D_OK : D3DERR_INVALIDCALL;
    traceMethod("SetTexture(" + number(stage) + ", " + nameOf(texture) + ")", resultText(result));
    if (result == D3D_OK) {
        bind(textures[stage], texture);
    }
    return result;
}

HRESULT FakeDevice::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
    bool valid = isSamplerState(sampler, type) && value;
    if (valid) {
        *value = samplerStates[sampler][type];
    }
    HRESULT result = valid ? D3D_OK : D3DERR_INVALIDCALL;
    traceMethod("GetSamplerState(" + number(sampler) + ", " + number(type) + ")", resultText(result));
    return result;
}

HRESULT FakeDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    bool valid = isSamplerState(sampler, type);
    if (valid) {
        samplerStates[sampler][type] = value;
    }
    HRESULT result = valid ? D3D_OK : D3DERR_INVALIDCALL;
    traceMethod("SetSamplerState(" + number(sampler) + ", " + number(type) + ", " + number(value) + ")",
                resultText(result));
    return result;
}

HRESULT FakeDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitives, const void* vertices, UINT stride) {
    UINT count = verticesOf(type, primitives);
    HRESULT result = checkDrawPrimitiveUP(inScene, type, primitives, vertices, stride);
    bool valid = result == D3D_OK;
    traceMethod("DrawPrimitiveUP(" + number(type) + ", " + number(primitives) + ", " + number(count) + " vertices, " +
                    number(stride) + ")",
                resultText(result));
    if (valid) {
        // The floats of every vertex, the stride's tail bytes included.
        lastDrawVertices.resize(count * stride / sizeof(float));
        memcpy(lastDrawVertices.data(), vertices, lastDrawVertices.size() * sizeof(float));
    }
    return result;
}

HRESULT FakeDevice::SetFVF(DWORD format) {
    fvf = format;
    traceMethod("SetFVF(" + number(format) + ")", "0");
    return D3D_OK;
}

HRESULT FakeDevice::CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** out) {
    if (out) {
        *out = nullptr;
    }
    FakeBuffer* code = byteCodeBufferAt(function);
    std::string source = code ? code->text : "unknown code";
    HRESULT result = D3D_OK;
    if (auto scripted = scriptedResult("CreatePixelShader")) {
        result = *scripted;
    } else if (!out || !code || source.find("/ps_") == std::string::npos) {
        result = D3DERR_INVALIDCALL;
    } else {
        *out = makeFakeObject<FakePixelShader>(this, source);
    }
    traceMethod("CreatePixelShader(" + source + ")", madeText(result, out ? *out : nullptr));
    if (code && code->released()) {
        recordingFault("CreatePixelShader read the code of the released " + code->name());
    }
    return result;
}

HRESULT FakeDevice::SetPixelShader(IDirect3DPixelShader9* shader) {
    traceMethod("SetPixelShader(" + nameOf(shader) + ")", "0");
    bind(pixelShader, shader);
    return D3D_OK;
}

HRESULT FakeDevice::GetPixelShader(IDirect3DPixelShader9** out) {
    if (out) {
        *out = pixelShader;
    }
    HRESULT result = out ? D3D_OK : D3DERR_INVALIDCALL;
    traceMethod("GetPixelShader()", madeText(result, out ? *out : nullptr));
    if (out && *out) {
        fakeObjectOf(*out)->takeReference();
    }
    return result;
}

HRESULT FakeDevice::SetPixelShaderConstantF(UINT start, const float* data, UINT count) {
    bool valid = data && isConstantRange(start, count);
    HRESULT result = valid ? D3D_OK : D3DERR_INVALIDCALL;
    traceMethod("SetPixelShaderConstantF(" + number(start) + ", " +
                    constantsText(start, valid ? data : nullptr, count) + ", " + number(count) + ")",
                resultText(result));
    if (valid) {
        // Taken at the call: later changes of the caller's block do not reach
        // the device until the next upload.
        memcpy(constants[start], data, count * 4 * sizeof(float));
        lastConstantUpload.assign(data, data + count * 4);
    }
    return result;
}

HRESULT FakeDevice::SetPixelShaderConstantI(UINT start, const int* data, UINT count) {
    bool valid = data && isIntConstantRange(start, count);
    HRESULT result = valid ? D3D_OK : D3DERR_INVALIDCALL;
    traceMethod("SetPixelShaderConstantI(" + number(start) + ", " + number(count) + ")", resultText(result));
    if (valid) memcpy(intConstants[start], data, count * 4 * sizeof(int));
    return result;
}

HRESULT FakeDevice::GetPixelShaderConstantI(UINT start, int* data, UINT count) {
    bool valid = data && isIntConstantRange(start, count);
    if (valid) memcpy(data, intConstants[start], count * 4 * sizeof(int));
    HRESULT result = valid ? D3D_OK : D3DERR_INVALIDCALL;
    traceMethod("GetPixelShaderConstantI(" + number(start) + ", " + number(count) + ")", resultText(result));
    return result;
}

HRESULT FakeDevice::SetPixelShaderConstantB(UINT start, const BOOL* data, UINT count) {
    bool valid = data && isBoolConstantRange(start, count);
    HRESULT result = valid ? D3D_OK : D3DERR_INVALIDCALL;
    traceMethod("SetPixelShaderConstantB(" + number(start) + ", " + number(count) + ")", resultText(result));
    if (valid) memcpy(&boolConstants[start], data, count * sizeof(BOOL));
    return result;
}

HRESULT FakeDevice::GetPixelShaderConstantB(UINT start, BOOL* data, UINT count) {
    bool valid = data && isBoolConstantRange(start, count);
    if (valid) memcpy(data, &boolConstants[start], count * sizeof(BOOL));
    HRESULT result = valid ? D3D_OK : D3DERR_INVALIDCALL;
    traceMethod("GetPixelShaderConstantB(" + number(start) + ", " + number(count) + ")", resultText(result));
    return result;
}

HRESULT FakeDevice::GetPixelShaderConstantF(UINT start, float* data, UINT count) {
    bool valid = data && isConstantRange(start, count);
    if (valid) {
        memcpy(data, constants[start], count * 4 * sizeof(float));
    }
    HRESULT result = valid ? D3D_OK : D3DERR_INVALIDCALL;
    traceMethod("GetPixelShaderConstantF(" + number(start) + ", " + number(count) + ")", resultText(result));
    return result;
}
