#include "tests/support/screen_modes.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <string>

namespace tovu::test {

bool setScreenRefreshRate(double hz) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    Window root = DefaultRootWindow(display);
    XRRScreenResources* resources = XRRGetScreenResources(display, root);
    bool set = false;
    if (resources && resources->ncrtc > 0 && resources->noutput > 0) {
        XRRModeInfo mode = {};
        mode.width = unsigned(DisplayWidth(display, DefaultScreen(display)));
        mode.height = unsigned(DisplayHeight(display, DefaultScreen(display)));
        // Blanking as a monitor's; the rate is the dot clock over the totals.
        mode.hTotal = mode.width + 160;
        mode.vTotal = mode.height + 40;
        mode.dotClock = static_cast<unsigned long>(hz * mode.hTotal * mode.vTotal);
        std::string name = "tovu-test-" + std::to_string(hz);
        mode.name = name.data();
        mode.nameLength = unsigned(name.size());
        RRMode id = XRRCreateMode(display, root, &mode);
        XRRAddOutputMode(display, resources->outputs[0], id);
        set = XRRSetCrtcConfig(display, resources, resources->crtcs[0], CurrentTime, 0, 0, id, RR_Rotate_0,
                               &resources->outputs[0], 1) == RRSetConfigSuccess;
    }
    if (resources) XRRFreeScreenResources(resources);
    XCloseDisplay(display);
    return set;
}

}  // namespace tovu::test
