#include "win32/x11/dead_connection_guard.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

#include "win32/common/standard_streams.h"
#include "win32/x11/x11_connection.h"
#include "win32/x11/x11_platform.h"

namespace {

constexpr int kFaults[2] = {SIGSEGV, SIGBUS};

// Only async-signal-safe calls: the peer has closed the socket when it
// reads as ended.
bool serverGone(int socket) {
    pollfd readable = {socket, POLLIN, 0};
    if (poll(&readable, 1, 0) <= 0) return false;
    if (readable.revents & (POLLERR | POLLNVAL)) return true;
    char byte;
    return recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

// NOTE: Mesa's GLX and libXi read the null reply of a dead connection
// without looking, before Xlib has noticed the loss or right after it: the
// fault is the first or the last sign of it. Any other fault goes back to the handlers that were there before (the
// sanitizer's, or the default), which see it when the instruction runs again.
void onFault(int, siginfo_t*, void*) {
    const GuardedCalls& guarded = gX11.guarded;
    if (guarded.depth > 0 && guarded.serverSocket >= 0 && serverGone(guarded.serverSocket)) {
        sayDisplayLost();
        finishConsoleLines();
        _exit(0);
    }
    for (int i = 0; i < 2; ++i) sigaction(kFaults[i], &guarded.previousFaultActions[i], nullptr);
}

// Once, at the first guarded call: the frame's calls then cost no system
// call.
void watchFaults(GuardedCalls& guarded) {
    if (guarded.faultsWatched) return;
    guarded.faultsWatched = true;
    struct sigaction action = {};
    action.sa_sigaction = onFault;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 2; ++i) sigaction(kFaults[i], &action, &guarded.previousFaultActions[i]);
}

}  // namespace

bool guardedCallInProgress() { return gX11.guarded.depth > 0; }

DeadConnectionGuard::DeadConnectionGuard() {
    GuardedCalls& guarded = gX11.guarded;
    if (guarded.depth++ > 0) return;
    watchFaults(guarded);
    X11Connection* connection = currentX11Connection();
    guarded.serverSocket = connection ? ConnectionNumber(connection->display) : -1;
}

DeadConnectionGuard::~DeadConnectionGuard() { --gX11.guarded.depth; }
