#include "win32/x11/x11_connection.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "win32/common/standard_streams.h"
#include "win32/x11/async_key_state.h"
#include "win32/x11/dead_connection_guard.h"
#include "win32/x11/key_events.h"
#include "win32/x11/key_table.h"
#include "win32/x11/screen_saver.h"
#include "win32/x11/x11_platform.h"

namespace {

const char kDisplayLostLine[] = "X display lost: the window is gone\n";
constexpr int kMaxReportedErrors = 8;

// Errors are expected now and then (a window destroyed by another client
// turns our next request on it into BadWindow); they are reported, a few at
// most, and never end the process as Xlib's default handler would.
int reportXError(Display* display, XErrorEvent* error) {
    if (gX11.loss.reportedErrors < kMaxReportedErrors) {
        char text[160] = "";
        XGetErrorText(display, error->error_code, text, sizeof text);
        std::fprintf(stderr, "X error: %s (request %d.%d, resource 0x%lx)\n", text, error->request_code,
                     error->minor_code, error->resourceid);
        ++gX11.loss.reportedErrors;
    }
    return 0;
}

// NOTE: libX11 >= 1.7 lets the exit that follows an I/O error be replaced.
// Returning from here leaves the display marked dead, every later Xlib call
// on it returns at once, and the windows learn it as WM_DESTROY.
void noteConnectionLost(Display*, void*) {
    gX11.connection.lost = true;
    gX11.loss.pending = true;
    if (guardedCallInProgress()) {
        // NOTE: no exit handlers: the library may hold its locks here.
        std::fflush(stdout);
        finishConsoleLines();
        _exit(0);
    }
}

// Xlib calls it for every loss, before the display's exit handler (or its
// default exit, for a server lost while the connection is being opened).
int sayIOError(Display*) {
    sayDisplayLost();
    return 0;
}

Atom intern(Display* display, const char* name) { return XInternAtom(display, name, False); }

void internAtoms(X11Connection& c) {
    c.atoms.wmProtocols = intern(c.display, "WM_PROTOCOLS");
    c.atoms.wmDeleteWindow = intern(c.display, "WM_DELETE_WINDOW");
    c.atoms.netWmPing = intern(c.display, "_NET_WM_PING");
    c.atoms.utf8String = intern(c.display, "UTF8_STRING");
    c.atoms.netWmName = intern(c.display, "_NET_WM_NAME");
    c.atoms.netWmPid = intern(c.display, "_NET_WM_PID");
    c.atoms.netFrameExtents = intern(c.display, "_NET_FRAME_EXTENTS");
    c.atoms.netRequestFrameExtents = intern(c.display, "_NET_REQUEST_FRAME_EXTENTS");
    c.atoms.netSupportingWmCheck = intern(c.display, "_NET_SUPPORTING_WM_CHECK");
    c.atoms.motifWmHints = intern(c.display, "_MOTIF_WM_HINTS");
}

}  // namespace

X11Connection* openX11Connection() {
    X11Connection& c = gX11.connection;
    if (c.display) {
        return c.lost ? nullptr : &c;
    }
    XSetErrorHandler(reportXError);
    XSetIOErrorHandler(sayIOError);
    // NOTE: a request written just after the server went away raises SIGPIPE
    // (libxcb sends with writev, which has no MSG_NOSIGNAL), ending the program
    // before Xlib reports the loss. Ignored, the write fails and the loss
    // takes its path above.
    std::signal(SIGPIPE, SIG_IGN);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        return nullptr;
    }
    XSetIOErrorExitHandler(display, noteConnectionLost, nullptr);
    c.display = display;
    c.screen = DefaultScreen(display);
    c.root = RootWindow(display, c.screen);
    {
        // The extensions' libraries are among those that fault on a server
        // lost meanwhile.
        DeadConnectionGuard guard;
        internAtoms(c);
        buildKeyTable(display);
        startKeyEvents(display);
        startRawKeyEvents(c);
    }
    return &c;
}

void sayDisplayLost() {
    if (gX11.loss.said) return;
    gX11.loss.said = 1;
    ssize_t ignored = write(STDERR_FILENO, kDisplayLostLine, sizeof kDisplayLostLine - 1);
    (void)ignored;
}

X11Connection* currentX11Connection() {
    X11Connection& c = gX11.connection;
    return c.display && !c.lost ? &c : nullptr;
}

bool takeConnectionLoss() {
    bool pending = gX11.loss.pending;
    gX11.loss.pending = false;
    return pending;
}
