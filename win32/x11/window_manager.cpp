#include "win32/x11/window_manager.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <time.h>
#include <unistd.h>

#include <vector>

namespace {

constexpr int kFrameExtentsWaitMs = 300;

// The first `count` CARDINAL/WINDOW items of a 32-bit property.
std::vector<unsigned long> readLongProperty(const X11Connection& c, Window window, Atom property, Atom type,
                                            long count) {
    Atom actualType = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(c.display, window, property, 0, count, False, type, &actualType, &format, &items, &remaining,
                           &data) == Success &&
        actualType == type && format == 32) {
        const auto* longs = reinterpret_cast<const unsigned long*>(data);
        values.assign(longs, longs + items);
    }
    if (data) {
        XFree(data);
    }
    return values;
}

long millisecondsSince(const timespec& start) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
}

}  // namespace

bool windowManagerRunning(const X11Connection& c) {
    // The check window carries the same property pointing at itself; a stale
    // value left by a window manager that has gone does not.
    auto check = readLongProperty(c, c.root, c.atoms.netSupportingWmCheck, XA_WINDOW, 1);
    if (check.empty()) {
        return false;
    }
    auto self = readLongProperty(c, check[0], c.atoms.netSupportingWmCheck, XA_WINDOW, 1);
    return !self.empty() && self[0] == check[0];
}

bool requestFrameExtents(const X11Connection& c, Window window, FrameExtents* extents) {
    XEvent request = {};
    request.xclient.type = ClientMessage;
    request.xclient.window = window;
    request.xclient.message_type = c.atoms.netRequestFrameExtents;
    request.xclient.format = 32;
    XSendEvent(c.display, c.root, False, SubstructureNotifyMask | SubstructureRedirectMask, &request);
    XFlush(c.display);

    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        auto values = readLongProperty(c, window, c.atoms.netFrameExtents, XA_CARDINAL, 4);
        if (values.size() == 4) {
            extents->left = static_cast<int>(values[0]);
            extents->right = static_cast<int>(values[1]);
            extents->top = static_cast<int>(values[2]);
            extents->bottom = static_cast<int>(values[3]);
            return true;
        }
        if (millisecondsSince(start) >= kFrameExtentsWaitMs) {
            return false;
        }
        usleep(5000);
    }
}

void setWindowTitle(const X11Connection& c, Window window, const std::string& title) {
    XStoreName(c.display, window, title.c_str());
    XChangeProperty(c.display, window, c.atoms.netWmName, c.atoms.utf8String, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
}

void setWindowClassHint(const X11Connection& c, Window window, const std::string& className) {
    XClassHint* hint = XAllocClassHint();
    if (!hint) {
        return;
    }
    std::string name = className;
    hint->res_name = name.data();
    hint->res_class = name.data();
    XSetClassHint(c.display, window, hint);
    XFree(hint);
}

void setWindowProtocols(const X11Connection& c, Window window) {
    // With the ping, the process and its machine, a window manager can tell
    // a hung program (its pings go unanswered while a frame is stuck) and
    // offer to end it.
    Atom protocols[] = {c.atoms.wmDeleteWindow, c.atoms.netWmPing};
    XSetWMProtocols(c.display, window, protocols, 2);
    long pid = static_cast<long>(getpid());
    XChangeProperty(c.display, window, c.atoms.netWmPid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    char host[256] = "";
    if (gethostname(host, sizeof host - 1) == 0) {
        XTextProperty machine = {};
        char* name = host;
        if (XStringListToTextProperty(&name, 1, &machine)) {
            XSetWMClientMachine(c.display, window, &machine);
            XFree(machine.value);
        }
    }
}

void answerPing(const X11Connection& c, const XClientMessageEvent& ping) {
    XEvent pong = {};
    pong.xclient = ping;
    pong.xclient.window = c.root;
    XSendEvent(c.display, c.root, False, SubstructureNotifyMask | SubstructureRedirectMask, &pong);
    XFlush(c.display);
}

void setUndecorated(const X11Connection& c, Window window) {
    // flags, functions, decorations, input mode, status; flag 2 means
    // "decorations field is valid", and 0 there means none.
    long hints[5] = {2, 0, 0, 0, 0};
    XChangeProperty(c.display, window, c.atoms.motifWmHints, c.atoms.motifWmHints, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(hints), 5);
}

void setPlacementHints(const X11Connection& c, Window window, int x, int y, int width, int height) {
    XSizeHints* hints = XAllocSizeHints();
    if (!hints) {
        return;
    }
    hints->flags = USPosition | USSize | PPosition | PSize | PWinGravity;
    hints->x = x;
    hints->y = y;
    hints->width = width;
    hints->height = height;
    hints->win_gravity = NorthWestGravity;
    XSetWMNormalHints(c.display, window, hints);
    XFree(hints);
}
