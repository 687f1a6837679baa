#include "win32/x11/screen_saver.h"

#include <X11/extensions/scrnsaver.h>

#include <cstdio>

#include "win32/common/message_queue.h"
#include "win32/common/window_record.h"
#include "win32/common/window_system.h"
#include "win32/x11/x11_platform.h"

namespace {

constexpr DWORD kWatchIntervalMs = 250;

bool extensionAvailable(const X11Connection& c) {
    ScreenSaverWatch& watch = gX11.screenSaver;
    if (!watch.checked) {
        int event = 0;
        int error = 0;
        watch.checked = true;
        watch.available = XScreenSaverQueryExtension(c.display, &event, &error);
        if (!watch.available) {
            std::fprintf(stderr,
                         "The X server has no screen-saver extension: the saver is kept off "
                         "by resetting it\n");
        }
    }
    return watch.available;
}

HWND windowToTell() {
    HWND chosen = nullptr;
    for (WindowRecord* w : liveWindows()) {
        if (!w->nativeWindowGone && (!chosen || w->active)) {
            chosen = w;
        }
    }
    return chosen;
}

}  // namespace

void suspendScreenSaver(const X11Connection& c) {
    if (!gX11.screenSaver.suspended && extensionAvailable(c)) {
        XScreenSaverSuspend(c.display, True);
        gX11.screenSaver.suspended = true;
    }
}

void resumeScreenSaver(const X11Connection& c) {
    if (gX11.screenSaver.suspended) {
        XScreenSaverSuspend(c.display, False);
        XFlush(c.display);
        gX11.screenSaver.suspended = false;
    }
}

void watchScreenSaver() {
    ScreenSaverWatch& watch = gX11.screenSaver;
    X11Connection* c = currentX11Connection();
    DWORD now = timeGetTime();
    if (!c || !watch.checked || now - watch.lastWatch < kWatchIntervalMs) {
        return;
    }
    watch.lastWatch = now;
    if (!watch.available) {
        XResetScreenSaver(c->display);
        return;
    }
    int timeoutSeconds = 0, interval = 0, preferBlanking = 0, allowExposures = 0;
    XGetScreenSaver(c->display, &timeoutSeconds, &interval, &preferBlanking, &allowExposures);
    XScreenSaverInfo info = {};
    if (!XScreenSaverQueryInfo(c->display, c->root, &info)) {
        return;
    }
    if (info.idle < watch.lastIdleMs) {
        watch.toldThisIdleSpell = false;
    }
    watch.lastIdleMs = info.idle;
    if (timeoutSeconds > 0 && info.idle >= static_cast<unsigned long>(timeoutSeconds) * 1000 &&
        !watch.toldThisIdleSpell) {
        if (HWND w = windowToTell()) {
            postMessage(w, WM_SYSCOMMAND, SC_SCREENSAVE, 0);
            watch.toldThisIdleSpell = true;
        }
    }
}

void startScreenSaver() {
    if (X11Connection* c = currentX11Connection()) {
        XForceScreenSaver(c->display, ScreenSaverActive);
        XFlush(c->display);
    }
}
