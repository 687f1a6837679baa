#include "win32/x11/screen_saver.h"

#include <X11/extensions/scrnsaver.h>

#include <cstdio>

#include "win32/common/message_queue.h"
#include "win32/common/window_record.h"
#include "win32/common/window_system.h"

namespace {

constexpr DWORD kWatchIntervalMs = 250;

struct ScreenSaverWatch {
    bool checked = false;
    bool available = false;
    bool suspended = false;
    bool toldThisIdleSpell = false;
    unsigned long lastIdleMs = 0;
    DWORD lastWatch = 0;
};
ScreenSaverWatch gWatch;

bool extensionAvailable(const X11Connection& c)
{
    if (!gWatch.checked) {
        int event = 0;
        int error = 0;
        gWatch.checked = true;
        gWatch.available = XScreenSaverQueryExtension(c.display, &event, &error);
        if (!gWatch.available) {
            std::fprintf(stderr,
                         "The X server has no screen-saver extension: the saver is kept off "
                         "by resetting it\n");
        }
    }
    return gWatch.available;
}

HWND windowToTell()
{
    HWND chosen = nullptr;
    for (WindowRecord* w : liveWindows()) {
        if (!w->nativeWindowGone && (!chosen || w->active)) {
            chosen = w;
        }
    }
    return chosen;
}

}  // namespace

void suspendScreenSaver(const X11Connection& c)
{
    if (!gWatch.suspended && extensionAvailable(c)) {
        XScreenSaverSuspend(c.display, True);
        gWatch.suspended = true;
    }
}

void resumeScreenSaver(const X11Connection& c)
{
    if (gWatch.suspended) {
        XScreenSaverSuspend(c.display, False);
        XFlush(c.display);
        gWatch.suspended = false;
    }
}

void watchScreenSaver()
{
    X11Connection* c = currentX11Connection();
    DWORD now = timeGetTime();
    if (!c || !gWatch.checked || now - gWatch.lastWatch < kWatchIntervalMs) {
        return;
    }
    gWatch.lastWatch = now;
    if (!gWatch.available) {
        XResetScreenSaver(c->display);
        return;
    }
    int timeoutSeconds = 0, interval = 0, preferBlanking = 0, allowExposures = 0;
    XGetScreenSaver(c->display, &timeoutSeconds, &interval, &preferBlanking, &allowExposures);
    XScreenSaverInfo info = {};
    if (!XScreenSaverQueryInfo(c->display, c->root, &info)) {
        return;
    }
    if (info.idle < gWatch.lastIdleMs) {
        gWatch.toldThisIdleSpell = false;
    }
    gWatch.lastIdleMs = info.idle;
    if (timeoutSeconds > 0 && info.idle >= static_cast<unsigned long>(timeoutSeconds) * 1000 &&
        !gWatch.toldThisIdleSpell) {
        if (HWND w = windowToTell()) {
            postMessage(w, WM_SYSCOMMAND, SC_SCREENSAVE, 0);
            gWatch.toldThisIdleSpell = true;
        }
    }
}

void startScreenSaver()
{
    if (X11Connection* c = currentX11Connection()) {
        XForceScreenSaver(c->display, ScreenSaverActive);
        XFlush(c->display);
    }
}
