#include "gfx/gl/frame_watchdog.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kSlowFrame = std::chrono::seconds(2);

// NOTE: the thread looks at the frame on a clock of its own instead of being
// woken as each frame begins and ends. Two wake-ups a frame cost a light
// frame about a fifth of its time on a busy two-core machine (the woken
// thread takes a core from the rasteriser, then the lock from the frame);
// now it wakes about once in 2 s while frames run, and a slow frame is said
// at most kIdleLook after its 2 s.
constexpr auto kIdleLook = std::chrono::milliseconds(250);

struct FrameWatch {
    std::mutex mutex;
    bool watching = false;  // the thread runs
    pid_t frameThread = 0;  // the thread that draws the frames
    int displayConnection = -1;
    bool inFrame = false;
    Clock::time_point began;
    char waitingFor[128] = "";
    bool said = false;
    // Between frames: when the last one ended (before the first, when the
    // connection was told), and whether the frame's thread was waiting on
    // the display server at the last look.
    bool framesEnded = false;
    Clock::time_point ended;
    bool waitingOnServer = false;
    // Work of a load that the driver does outside any frame.
    bool inWork = false;
    Clock::time_point workBegan;
    char work[256] = "";
    bool workSaid = false;
};

// Never destroyed: the thread waits on it until the process ends.
FrameWatch& watch() {
    static FrameWatch* frames = new FrameWatch();
    return *frames;
}

// Whether the thread is blocked on the descriptor: in a read or write of it,
// or polling it first of all (as Xlib and XCB wait for the server). Read
// from /proc while the thread sleeps in the call; a thread that has just
// left it is at worst taken for one still in it.
bool blockedOn(pid_t thread, int descriptor) {
    if (thread <= 0 || descriptor < 0) return false;
    std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/syscall");
    long number = -1;
    unsigned long first = 0;
    if (!(in >> number >> std::hex >> first)) return false;
    switch (number) {
    case SYS_read:
    case SYS_write:
    case SYS_readv:
    case SYS_writev:
    case SYS_sendmsg:
    case SYS_recvmsg: return long(first) == descriptor;
    case SYS_poll:
    case SYS_ppoll: return first && reinterpret_cast<const pollfd*>(first)->fd == descriptor;
    default: return false;
    }
}

const char kServerLine[] =
    "tovu: a frame has taken more than 2 s; the X server is not taking it (is the server stopped?). Ctrl+C ends "
    "tovu.\n";

std::string slowFrameLine(const FrameWatch& w) {
    // NOTE: the frame then waits in the swap, where the last pass's name is
    // still posted: a stopped X server is not a slow shader.
    if (blockedOn(w.frameThread, w.displayConnection)) return kServerLine;
    std::string line = "tovu: a frame has taken more than 2 s";
    line += *w.waitingFor ? std::string("; still running: ") + w.waitingFor : " and is still running";
    return line + ". Ctrl+C ends tovu.\n";
}

// The message loop between two frames waits on the server too (the message
// pump's queries, the screen saver's every quarter of a second): stopped
// there, the server holds the next frame as surely as in the swap. Said
// when the thread is found waiting on it at two looks in a row, 2 s after
// the last frame; a thread is in a read or poll of its connection for an
// instant in every pass of the loop.
bool heldByServerBetweenFrames(FrameWatch& w, Clock::time_point now) {
    bool waiting =
        w.framesEnded && !w.inFrame && now >= w.ended + kSlowFrame && blockedOn(w.frameThread, w.displayConnection);
    bool held = waiting && w.waitingOnServer;
    w.waitingOnServer = waiting;
    return held;
}

// The line to say now, if any; sets what it says as said.
std::string lineDue(FrameWatch& w, Clock::time_point now, Clock::time_point* next) {
    *next = now + kIdleLook;
    if (w.inWork && !w.workSaid) {
        if (now >= w.workBegan + kSlowFrame) {
            w.workSaid = true;
            return std::string(w.work) + "\n";
        }
        *next = std::min(*next, w.workBegan + kSlowFrame);
    }
    if (w.inFrame && !w.said) {
        if (now >= w.began + kSlowFrame) {
            w.said = true;
            return slowFrameLine(w);
        }
        *next = std::min(*next, w.began + kSlowFrame);
    }
    if (!w.said && heldByServerBetweenFrames(w, now)) {
        w.said = true;
        return kServerLine;
    }
    return "";
}

void watchFrames(FrameWatch& w) {
    std::unique_lock<std::mutex> lock(w.mutex);
    for (;;) {
        Clock::time_point next;
        std::string line = lineDue(w, Clock::now(), &next);
        lock.unlock();
        // Unlocked: standard error may block (a stopped terminal), the frame
        // must not wait for it.
        if (!line.empty()) {
            ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
            (void)ignored;
        } else {
            std::this_thread::sleep_until(next);
        }
        lock.lock();
    }
}

void startWatching(FrameWatch& w) {
    if (w.watching) return;
    try {
        std::thread([&w] { watchFrames(w); }).detach();
        w.watching = true;
    } catch (const std::system_error&) {
        // No thread to be had: frames go unwatched.
    }
}

}  // namespace

void watchFrameBegins() {
    FrameWatch& w = watch();
    std::lock_guard<std::mutex> lock(w.mutex);
    startWatching(w);
    if (!w.frameThread) w.frameThread = pid_t(syscall(SYS_gettid));
    w.inFrame = true;
    w.began = Clock::now();
    w.waitingFor[0] = '\0';
    w.waitingOnServer = false;
}

void watchFrameWaitsFor(const char* work) {
    FrameWatch& w = watch();
    std::lock_guard<std::mutex> lock(w.mutex);
    std::snprintf(w.waitingFor, sizeof w.waitingFor, "%s", work);
}

void watchFrameEnds() {
    FrameWatch& w = watch();
    std::lock_guard<std::mutex> lock(w.mutex);
    if (!w.inFrame) return;
    w.inFrame = false;
    w.framesEnded = true;
    w.ended = Clock::now();
    if (w.ended - w.began < kSlowFrame) w.said = false;
}

void watchLoadWorkBegins(const char* work) {
    FrameWatch& w = watch();
    std::lock_guard<std::mutex> lock(w.mutex);
    startWatching(w);
    w.inWork = true;
    w.workBegan = Clock::now();
    w.workSaid = false;
    std::snprintf(w.work, sizeof w.work, "%s", work);
}

void watchLoadWorkEnds() {
    FrameWatch& w = watch();
    std::lock_guard<std::mutex> lock(w.mutex);
    w.inWork = false;
}

// NOTE: the thread that opens the context on the connection is the one that
// draws the frames, and from then on it is watched as between two frames:
// a server stopped after the first load and before the first frame held
// the message pump with no frame ever ended, and nothing was said.
void watchFramesOnDisplayConnection(int descriptor) {
    FrameWatch& w = watch();
    std::lock_guard<std::mutex> lock(w.mutex);
    startWatching(w);
    w.displayConnection = descriptor;
    if (!w.frameThread) w.frameThread = pid_t(syscall(SYS_gettid));
    if (!w.framesEnded) {
        w.framesEnded = true;
        w.ended = Clock::now();
    }
}
