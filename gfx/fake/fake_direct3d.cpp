#include "fake/trace.h"
#include "gfx/fake/fake_device.h"
#include "gfx/fake/fake_state.h"

IDirect3D9* WINAPI Direct3DCreate9(UINT version) {
    IDirect3D9* direct3d = nullptr;
    if (!scriptedResult("Direct3DCreate9") && version == D3D_SDK_VERSION) {
        direct3d = makeFakeObject<FakeDirect3D>();
    }
    traceLine("Direct3DCreate9(" + std::to_string(version) + ") = " + nameOf(direct3d));
    return direct3d;
}

UINT FakeDirect3D::GetAdapterCount() {
    traceMethod("GetAdapterCount()", "1");
    return 1;
}

static std::string parametersText(const D3DPRESENT_PARAMETERS* p) {
    if (!p) {
        return "null";
    }
    auto n = [](uint64_t value) { return std::to_string(value); };
    return "{" + n(p->BackBufferWidth) + "x" + n(p->BackBufferHeight) + ", format " + n(p->BackBufferFormat) +
           ", count " + n(p->BackBufferCount) + ", multisample " + n(p->MultiSampleType) + "/" +
           n(p->MultiSampleQuality) + ", swap " + n(p->SwapEffect) + ", window " + nameOf(p->hDeviceWindow) +
           ", windowed " + n(p->Windowed) + ", depth " + n(p->EnableAutoDepthStencil) + "/" +
           n(p->AutoDepthStencilFormat) + ", flags " + hexNumber(p->Flags) + ", refresh " +
           n(p->FullScreen_RefreshRateInHz) + ", interval " + n(p->PresentationInterval) + "}";
}

HRESULT FakeDirect3D::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD flags,
                                   D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** out) {
    std::string call = "CreateDevice(" + std::to_string(adapter) + ", " + std::to_string(type) + ", " +
                       nameOf(focusWindow) + ", " + hexNumber(flags) + ", " + parametersText(parameters) + ")";
    if (out) {
        *out = nullptr;
    }
    HRESULT result = D3D_OK;
    if (auto scripted = scriptedResult("CreateDevice")) {
        result = *scripted;
    } else if (!out || !parameters || adapter != D3DADAPTER_DEFAULT || (!focusWindow && !parameters->hDeviceWindow)) {
        result = D3DERR_INVALIDCALL;
    } else {
        FakeDevice* device = makeFakeObject<FakeDevice>(*parameters);
        fakeDirect3D().lastDevice = device;
        fakeDirect3D().lastPresentParameters = parameters;
        *out = device;
    }
    traceMethod(call, resultText(result) + " -> " + nameOf(out ? *out : nullptr));
    return result;
}
