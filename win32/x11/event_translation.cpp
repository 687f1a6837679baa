#include "win32/x11/event_translation.h"

#include <X11/Xutil.h>

#include "win32/common/message_queue.h"
#include "win32/common/window_record.h"
#include "win32/common/window_system.h"
#include "win32/x11/async_key_state.h"
#include "win32/x11/key_events.h"
#include "win32/x11/key_table.h"
#include "win32/x11/native_window.h"
#include "win32/x11/screen_saver.h"
#include "win32/x11/window_manager.h"
#include "win32/x11/x11_connection.h"

namespace {

void protocolMessage(const X11Connection& c, const XClientMessageEvent& event) {
    WindowRecord* w = windowOfXWindow(event.window);
    if (!w || event.message_type != c.atoms.wmProtocols || event.format != 32) {
        return;
    }
    Atom protocol = static_cast<Atom>(event.data.l[0]);
    if (protocol == c.atoms.wmDeleteWindow) {
        sendMessageLater(w, WM_CLOSE, 0, 0);
    } else if (protocol == c.atoms.netWmPing) {
        // Answered here, in the message pump: while a frame hangs nothing
        // answers, and the window manager sees the hang.
        answerPing(c, event);
    }
}

void destroyedFromOutside(Window xWindow) {
    // Our own DestroyWindow has already retired the record, so only a
    // window destroyed by someone else is found here.
    WindowRecord* w = windowOfXWindow(xWindow);
    if (w && !w->destroying && !w->nativeWindowGone) {
        w->nativeWindowGone = true;
        sendMessageLater(w, WM_DESTROY, 0, 0);
    }
}

// Focus moving inside our window, or seen because of a grab, is no change
// of the active window.
bool isRealFocusChange(const XFocusChangeEvent& event) {
    return (event.mode == NotifyNormal || event.mode == NotifyWhileGrabbed) && event.detail != NotifyInferior &&
           event.detail != NotifyPointer;
}

void focusChanged(const XFocusChangeEvent& event) {
    WindowRecord* w = windowOfXWindow(event.window);
    const bool gained = event.type == FocusIn;
    if (!w || !isRealFocusChange(event) || w->active == gained) {
        return;
    }
    w->active = gained;
    // The order in which Win32 sends them on activation and deactivation.
    if (gained) {
        sendMessageLater(w, WM_ACTIVATE, WA_ACTIVE, 0);
        sendMessageLater(w, WM_IME_SETCONTEXT, TRUE, static_cast<LPARAM>(ISC_SHOWUIALL));
        sendMessageLater(w, WM_SETFOCUS, 0, 0);
    } else {
        forgetHeldKeys();
        sendMessageLater(w, WM_ACTIVATE, WA_INACTIVE, 0);
        sendMessageLater(w, WM_KILLFOCUS, 0, 0);
        sendMessageLater(w, WM_IME_SETCONTEXT, FALSE, static_cast<LPARAM>(ISC_SHOWUIALL));
    }
}

// A real ConfigureNotify gives the place in the parent's coordinates, which
// are the screen's only while the parent is the root window; a window
// manager's synthetic one gives them in the root's.
void resized(const X11Connection& c, const XConfigureEvent& event) {
    WindowRecord* w = windowOfXWindow(event.window);
    if (!w) return;
    w->clientWidth = event.width;
    w->clientHeight = event.height;
    if (!w->parentIsRoot && !event.send_event) return;
    int screenWidth = DisplayWidth(c.display, c.screen), screenHeight = DisplayHeight(c.display, c.screen);
    w->offScreen =
        event.x + event.width <= 0 || event.y + event.height <= 0 || event.x >= screenWidth || event.y >= screenHeight;
}

void mapChanged(Window window, bool mapped) {
    if (WindowRecord* w = windowOfXWindow(window)) w->unmapped = !mapped;
}

void reparented(const X11Connection& c, const XReparentEvent& event) {
    if (WindowRecord* w = windowOfXWindow(event.window)) {
        w->parentIsRoot = event.parent == c.root;
        // Inside a frame, its place is the frame's business: nothing more
        // is known until the window manager says where.
        if (!w->parentIsRoot) w->offScreen = false;
    }
}

void translate(const X11Connection& c, XEvent& event) {
    switch (event.type) {
    case KeyPress:
    case KeyRelease:
        if (WindowRecord* w = windowOfXWindow(event.xkey.window)) {
            translateKeyEvent(*w, event.xkey);
        }
        break;
    case ClientMessage: protocolMessage(c, event.xclient); break;
    case DestroyNotify: destroyedFromOutside(event.xdestroywindow.window); break;
    case FocusIn:
    case FocusOut: focusChanged(event.xfocus); break;
    case ConfigureNotify: resized(c, event.xconfigure); break;
    case MapNotify: mapChanged(event.xmap.window, true); break;
    case UnmapNotify: mapChanged(event.xunmap.window, false); break;
    case ReparentNotify: reparented(c, event.xreparent); break;
    case MappingNotify:
        if (event.xmapping.request == MappingKeyboard) {
            XRefreshKeyboardMapping(&event.xmapping);
            buildKeyTable(c.display);
        }
        break;
    default: break;
    }
}

void windowsLostWithTheDisplay() {
    for (WindowRecord* w : liveWindows()) {
        if (!w->nativeWindowGone && !w->destroying) {
            w->nativeWindowGone = true;
            sendMessageLater(w, WM_DESTROY, 0, 0);
        }
    }
}

}  // namespace

void pumpXEvents() {
    if (X11Connection* c = currentX11Connection()) {
        while (!c->lost && XPending(c->display) > 0) {
            XEvent event;
            XNextEvent(c->display, &event);
            if (!takeRawKeyEvent(event)) {
                translate(*c, event);
            }
        }
    }
    if (takeConnectionLoss()) {
        windowsLostWithTheDisplay();
    }
}

void pumpWindowSystemEvents() {
    pumpXEvents();
    watchScreenSaver();
}
