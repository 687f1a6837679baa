// Direct3DCreate9 and IDirect3D9: one adapter, the X server's GLX.
#include <cstdio>
#include <string>

#include "gfx/gl/com_object.h"
#include "gfx/gl/device.h"
#include "gfx/gl/gl_driver_check.h"

namespace {

class GlDirect3D final : public GlObject<IDirect3D9> {
public:
    // driverFailure: why the GL driver did not start, or empty.
    explicit GlDirect3D(const std::string& driverFailure) : driverFailure_(driverFailure) {}

    UINT GetAdapterCount() override { return 1; }

    HRESULT CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                         D3DPRESENT_PARAMETERS* pPresentationParameters,
                         IDirect3DDevice9** ppReturnedDeviceInterface) override {
        if (!ppReturnedDeviceInterface) return D3DERR_INVALIDCALL;
        *ppReturnedDeviceInterface = nullptr;
        if (Adapter != D3DADAPTER_DEFAULT || !pPresentationParameters) return D3DERR_INVALIDCALL;
        // Only the hardware device exists: GL stands for it.
        if (DeviceType != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
        // A driver that could not start in the check would fault here too.
        if (!driverFailure_.empty()) {
            std::fprintf(stderr, "CreateDevice: %s\n", driverFailure_.c_str());
            return D3DERR_NOTAVAILABLE;
        }
        return GlDevice::create(hFocusWindow, BehaviorFlags, pPresentationParameters, ppReturnedDeviceInterface);
    }

private:
    ~GlDirect3D() override = default;
    void lastReferenceGone() override { delete this; }

    std::string driverFailure_;
};

}  // namespace

IDirect3D9* WINAPI Direct3DCreate9(UINT SDKVersion) {
    // Like Direct3D 9 itself: null for another SDK version, and null when
    // there is no graphics to be had at all, here an X server without GLX
    // core contexts. A driver that is there but does not start is the
    // device's failure, as a Direct3D 9 adapter whose driver refuses to
    // start is.
    if (SDKVersion != D3D_SDK_VERSION) return nullptr;
    std::string driverFailure;
    if (checkGlDriver(&driverFailure) == GlDriverStart::noCoreContexts) {
        // Windows says no more; the reason is worth a line here.
        if (!driverFailure.empty()) std::fprintf(stderr, "Direct3DCreate9: %s\n", driverFailure.c_str());
        return nullptr;
    }
    return new GlDirect3D(driverFailure);
}
