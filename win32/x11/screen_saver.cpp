#include "win32/x11/screen_saver.h"

#include <X11/Xlib-xcb.h>
#include <X11/extensions/scrnsaver.h>
#include <poll.h>
#include <xcb/screensaver.h>
#include <xcb/xcbext.h>  // xcb_poll_for_reply

#include <cstdio>
#include <cstdlib>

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
        // XCB asks for the extension's number apart from Xlib, with a round
        // trip: here, once, rather than at the first question of the pump.
        if (watch.available) xcb_get_extension_data(XGetXCBConnection(c.display), &xcb_screensaver_id);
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

// NOTE: the message pump must never wait for the server: one that has
// stopped would hold tovu outside any frame, where nothing says why. So the
// two questions are sent as the key state sends its own, without waiting,
// and only when the socket takes their few bytes at once; the pump takes
// the answers as they come.
void askTimeoutAndIdleTime(const X11Connection& c) {
    pollfd socket = {ConnectionNumber(c.display), POLLOUT, 0};
    if (poll(&socket, 1, 0) != 1 || !(socket.revents & POLLOUT)) return;
    ScreenSaverWatch& watch = gX11.screenSaver;
    xcb_connection_t* xcb = XGetXCBConnection(c.display);
    watch.timeoutRequest = xcb_get_screen_saver(xcb).sequence;
    watch.idleRequest = xcb_screensaver_query_info(xcb, c.root).sequence;
    xcb_flush(xcb);
    watch.timeoutAsked = watch.idleAsked = true;
}

// The answer to request if it has come (null for an error, or a lost
// connection); false while it has not.
bool answerCame(xcb_connection_t* xcb, unsigned request, void** reply) {
    xcb_generic_error_t* error = nullptr;
    if (!xcb_poll_for_reply(xcb, request, reply, &error)) return false;
    std::free(error);
    return true;
}

// Whether the last answer still awaited has just come.
bool takeAnswers(const X11Connection& c) {
    ScreenSaverWatch& watch = gX11.screenSaver;
    if (!watch.timeoutAsked && !watch.idleAsked) return false;
    xcb_connection_t* xcb = XGetXCBConnection(c.display);
    void* reply = nullptr;
    if (watch.timeoutAsked && answerCame(xcb, watch.timeoutRequest, &reply)) {
        watch.timeoutAsked = false;
        watch.timeoutSeconds = reply ? static_cast<xcb_get_screen_saver_reply_t*>(reply)->timeout : 0;
        std::free(reply);
    }
    reply = nullptr;
    if (watch.idleAsked && answerCame(xcb, watch.idleRequest, &reply)) {
        watch.idleAsked = false;
        watch.idleKnown = reply != nullptr;
        if (reply) watch.idleMs = static_cast<xcb_screensaver_query_info_reply_t*>(reply)->ms_since_user_input;
        std::free(reply);
    }
    return !watch.timeoutAsked && !watch.idleAsked;
}

void noteIdleTime(ScreenSaverWatch& watch) {
    if (!watch.idleKnown) {
        return;
    }
    if (watch.idleMs < watch.lastIdleMs) {
        watch.toldThisIdleSpell = false;
    }
    watch.lastIdleMs = watch.idleMs;
    if (watch.timeoutSeconds > 0 && watch.idleMs >= static_cast<unsigned long>(watch.timeoutSeconds) * 1000 &&
        !watch.toldThisIdleSpell) {
        if (HWND w = windowToTell()) {
            postMessage(w, WM_SYSCOMMAND, SC_SCREENSAVE, 0);
            watch.toldThisIdleSpell = true;
        }
    }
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
    if (!c || c->lost || !watch.checked) {
        return;
    }
    if (watch.available && takeAnswers(*c)) {
        noteIdleTime(watch);
    }
    DWORD now = timeGetTime();
    if (now - watch.lastWatch < kWatchIntervalMs || watch.timeoutAsked || watch.idleAsked) {
        return;
    }
    watch.lastWatch = now;
    if (!watch.available) {
        XResetScreenSaver(c->display);
        return;
    }
    askTimeoutAndIdleTime(*c);
}

void startScreenSaver() {
    if (X11Connection* c = currentX11Connection()) {
        XForceScreenSaver(c->display, ScreenSaverActive);
        XFlush(c->display);
    }
}
