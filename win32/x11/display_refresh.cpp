// The refresh rate of the screen that shows a window, from RandR: the mode
// of the CRTC that holds the window's centre, else of the primary output's,
// else of the first that shows anything. RandR's current configuration is
// asked, never a probe of the outputs, which can take seconds.
#include <X11/extensions/Xrandr.h>

#include "win32/common/native_window.h"
#include "win32/x11/native_window.h"
#include "win32/x11/x11_connection.h"

namespace {

// A mode's vertical refresh in Hz; 0 when its timings are not known (Xvfb's
// modes have no dot clock).
double refreshOfMode(const XRRScreenResources& resources, RRMode id) {
    for (int i = 0; i < resources.nmode; ++i) {
        const XRRModeInfo& mode = resources.modes[i];
        if (mode.id != id) continue;
        if (mode.dotClock == 0 || mode.hTotal == 0 || mode.vTotal == 0) return 0;
        double rate = double(mode.dotClock) / (double(mode.hTotal) * double(mode.vTotal));
        if (mode.modeFlags & RR_DoubleScan) rate /= 2;
        if (mode.modeFlags & RR_Interlace) rate *= 2;
        return rate;
    }
    return 0;
}

RRCrtc crtcOfPrimaryOutput(Display* display, Window root, XRRScreenResources* resources) {
    RROutput primary = XRRGetOutputPrimary(display, root);
    if (primary == None) return None;
    XRROutputInfo* output = XRRGetOutputInfo(display, resources, primary);
    RRCrtc crtc = output ? output->crtc : None;
    if (output) XRRFreeOutputInfo(output);
    return crtc;
}

struct ScreenPoint {
    int x = 0;
    int y = 0;
};

ScreenPoint centreOf(Display* display, Window root, Window window) {
    XWindowAttributes attributes = {};
    ScreenPoint centre;
    Window child = None;
    if (XGetWindowAttributes(display, window, &attributes))
        XTranslateCoordinates(display, window, root, attributes.width / 2, attributes.height / 2, &centre.x, &centre.y,
                              &child);
    return centre;
}

double refreshOfScreenShowing(Display* display, Window root, Window window) {
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    if (!resources) return 0;
    ScreenPoint centre = centreOf(display, root, window);
    RRCrtc primary = crtcOfPrimaryOutput(display, root, resources);
    double holding = 0, ofPrimary = 0, first = 0;
    for (int i = 0; i < resources->ncrtc; ++i) {
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, resources->crtcs[i]);
        if (!crtc) continue;
        if (crtc->mode != None) {
            double rate = refreshOfMode(*resources, crtc->mode);
            bool holds = centre.x >= crtc->x && centre.x < crtc->x + int(crtc->width) && centre.y >= crtc->y &&
                         centre.y < crtc->y + int(crtc->height);
            if (holds && holding == 0) holding = rate;
            if (resources->crtcs[i] == primary) ofPrimary = rate;
            if (first == 0) first = rate;
        }
        XRRFreeCrtcInfo(crtc);
    }
    XRRFreeScreenResources(resources);
    return holding ? holding : ofPrimary ? ofPrimary : first;
}

}  // namespace

double displayRefreshRate(HWND hWnd) {
    const NativeWindow* native = nativeWindowOf(hWnd);
    X11Connection* c = currentX11Connection();
    if (!native || !c) return 0;
    int event = 0, error = 0, major = 0, minor = 0;
    // XRRGetScreenResourcesCurrent is RandR 1.3's.
    if (!XRRQueryExtension(c->display, &event, &error) || !XRRQueryVersion(c->display, &major, &minor) ||
        (major == 1 && minor < 3))
        return 0;
    return refreshOfScreenShowing(c->display, c->root, native->window);
}
