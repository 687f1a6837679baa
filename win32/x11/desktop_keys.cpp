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

// The desktop's own words for the key, or what stands in for them.
std::string triggerText(const std::string& trigger) {
    return trigger.empty() ? "a key the desktop did not name" : trigger;
}

void tellShortcuts(const DesktopKeys& d) {
    const ShortcutPortal& portal = d.portal;
    std::string f5 = triggerText(portal.trigger(VK_F5));
    // NOTE: a desktop that does not say how F5 is triggered may have bound
    // nothing that reaches us (a key already another program's): saves
    // count as well then.
    const char* saves =
        d.saveWatch.running() ? "; a save reloads too, since the desktop did not say which key F5 is" : "";
    if (!portal.bound(VK_F6)) {
        std::fprintf(stderr,
                     "Wayland session: F5 is the desktop's global shortcut (F5: %s); "
                     "F6 only while tovu's window has the focus%s\n",
                     f5.c_str(), saves);
        return;
    }
    std::fprintf(stderr, "Wayland session: F5 and F6 are the desktop's global shortcuts (F5: %s, F6: %s)%s\n",
                 f5.c_str(), triggerText(portal.trigger(VK_F6)).c_str(), saves);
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
// a save made while the desktop asks the user (or while its portal is away)
// is not lost, and stops once they are bound, so that a save and F5 are not
// two reloads; beside a shortcut whose key the desktop did not name, it
// runs on.
void followPortal(DesktopKeys& d) {
    if (d.portal.changes() == d.toldChanges) return;
    d.toldChanges = d.portal.changes();
    if (d.portal.state() == ShortcutPortal::State::bound) {
        if (d.portal.trigger(VK_F5).empty()) {
            startSaveWatch(d);
        } else {
            d.saveWatch.stop();
        }
        tellShortcuts(d);
    } else {
        startSaveWatch(d);
        tellSaveWatch(d);
    }
}

// One reload for a save and an F5 within one settle time: a save whose last
// event came before a shortcut press was read by that press's reload, and a
// press just after a save's reload finds nothing new (a later change is a
// save of its own).
void takeF5Presses(DesktopKeys& d) {
    auto now = SaveWatch::Clock::now();
    if (d.portal.takePressed(VK_F5)) {
        if (now - d.lastSaveF5 < kSaveSettleTime) {
            d.hiddenShortcutF5 = d.portal.held(VK_F5);
        } else {
            d.f5PressedSince = true;
            d.lastShortcutF5 = now;
        }
    }
    if (!d.portal.held(VK_F5)) d.hiddenShortcutF5 = false;
    if (d.saveWatch.takeFinishedSave(now) && d.lastShortcutF5 < d.saveWatch.lastEventTime()) {
        d.f5PressedSince = true;
        d.lastSaveF5 = now;
    }
}

void pollDesktopKeys(DesktopKeys& d) {
    d.portal.poll();
    followPortal(d);
    takeF5Presses(d);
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
    if (virtualKey == VK_F5) {
        state.held = d.portal.held(VK_F5) && !d.hiddenShortcutF5;
        // NOTE: a press told in the same read as the release of a hold is
        // lost to a reader that acts when the key goes from up to down, as
        // the frame does: a save seen at once after the portal let go of a
        // held F5 would be. It is told at the next read, which finds the key
        // up.
        bool released = d.f5HeldAtLastRead && !state.held;
        d.f5HeldAtLastRead = state.held;
        if (released) return state;
        state.pressedSince = d.f5PressedSince;
        d.f5PressedSince = false;
        return state;
    }
    state.held = d.portal.held(virtualKey);
    state.pressedSince = d.portal.takePressed(virtualKey);
    return state;
}

void noteCompiledFiles(const std::vector<std::string>& paths) {
    DesktopKeys& d = gX11.desktopKeys;
    if (!d.waylandSession) return;
    d.compiledFiles = paths;
    d.saveWatch.watchFiles(paths);
    d.saveWatch.noteFilesRead();
}
