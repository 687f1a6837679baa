#include "win32/x11/desktop_keys.h"

#include <X11/extensions/Xrandr.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "win32/desktop/compiled_files.h"
#include "win32/desktop/save_watch.h"
#include "win32/desktop/shortcut_portal.h"
#include "win32/x11/x11_platform.h"

namespace {

bool hasXWaylandOutput(const X11Connection& c) {
    int event = 0;
    int error = 0;
    if (!XRRQueryExtension(c.display, &event, &error)) return false;
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(c.display, c.root);
    if (!resources) return false;
    bool found = false;
    for (int i = 0; i < resources->noutput && !found; ++i) {
        XRROutputInfo* output = XRRGetOutputInfo(c.display, resources, resources->outputs[i]);
        found = output && std::strncmp(output->name, "XWAYLAND", 8) == 0;
        if (output) XRRFreeOutputInfo(output);
    }
    XRRFreeScreenResources(resources);
    return found;
}

// NOTE: Xwayland has an extension of its own ("XWAYLAND") only from 23.1;
// before that, its RandR outputs are what tell it apart (XWAYLAND0, ...).
bool isWaylandSession(const X11Connection& c) {
    const char* waylandDisplay = std::getenv("WAYLAND_DISPLAY");
    if (waylandDisplay && *waylandDisplay) return true;
    int opcode = 0;
    int event = 0;
    int error = 0;
    return XQueryExtension(c.display, "XWAYLAND", &opcode, &event, &error) || hasXWaylandOutput(c);
}

void startSaveWatch(DesktopKeys& d) {
    if (d.saveWatch.running() || !d.saveWatch.start(&d.saveWatchError)) return;
    d.saveWatch.watchFiles(d.compiledFiles);
}

void tellShortcuts(const ShortcutPortal& portal) {
    std::string f5 = portal.trigger(VK_F5);
    std::string f6 = portal.trigger(VK_F6);
    if (f6.empty()) {
        std::fprintf(stderr,
                     "Wayland session: F5 is the desktop's global shortcut (F5: %s); "
                     "F6 only while tovu's window has the focus\n",
                     f5.c_str());
        return;
    }
    std::fprintf(stderr, "Wayland session: F5 and F6 are the desktop's global shortcuts (F5: %s, F6: %s)\n", f5.c_str(),
                 f6.c_str());
}

void tellSaveWatch(const DesktopKeys& d) {
    if (!d.saveWatch.running()) {
        std::fprintf(stderr, "Wayland session: F5 and F6 only while tovu's window has the focus (%s; %s)\n",
                     d.portal.reason().c_str(), d.saveWatchError.c_str());
        return;
    }
    std::fprintf(stderr,
                 "Wayland session: reload on save, F5 only while tovu's window has the focus; "
                 "F6 only there too (%s)\n",
                 d.portal.reason().c_str());
}

// The save watch runs while the desktop has not bound the shortcuts, so that
// a save made while the desktop asks the user is not lost, and stops once
// they are bound, so that a save and F5 are not two reloads.
void followPortal(DesktopKeys& d) {
    ShortcutPortal::State state = d.portal.state();
    if (state == d.toldState) return;
    if (state == ShortcutPortal::State::bound) {
        d.saveWatch.stop();
        tellShortcuts(d.portal);
    } else if (state == ShortcutPortal::State::unavailable) {
        startSaveWatch(d);
        tellSaveWatch(d);
    }
    d.toldState = state;
}

void pollDesktopKeys(DesktopKeys& d) {
    d.portal.poll();
    followPortal(d);
    if (d.saveWatch.takeFinishedSave()) d.savedSinceQuery = true;
}

}  // namespace

void startDesktopKeys(const X11Connection& c, Window window) {
    DesktopKeys& d = gX11.desktopKeys;
    if (d.started) return;
    d.started = true;
    d.waylandSession = isWaylandSession(c);
    if (!d.waylandSession) return;
    startSaveWatch(d);
    char parent[32];
    std::snprintf(parent, sizeof parent, "x11:%lx", static_cast<unsigned long>(window));
    d.portal.start(parent);
    // A missing bus is known at once; its line need not wait for a frame.
    followPortal(d);
}

DesktopKeyState takeDesktopKeyState(int virtualKey) {
    DesktopKeys& d = gX11.desktopKeys;
    DesktopKeyState state;
    if (!d.waylandSession) return state;
    pollDesktopKeys(d);
    state.held = d.portal.held(virtualKey);
    state.pressedSince = d.portal.takePressed(virtualKey);
    if (virtualKey == VK_F5 && d.savedSinceQuery) {
        state.pressedSince = true;
        d.savedSinceQuery = false;
    }
    return state;
}

void noteCompiledFiles(const std::vector<std::string>& paths) {
    DesktopKeys& d = gX11.desktopKeys;
    if (!d.waylandSession) return;
    d.compiledFiles = paths;
    d.saveWatch.watchFiles(paths);
}
