#include "win32/common/standard_streams.h"

#include "win32/common/stack_limit.h"

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace {

// About what a pipe holds; far more than a session prints while its console
// is stopped for a moment, and little memory when it never reads again.
constexpr size_t kMaxQueuedBytes = 64 * 1024;
constexpr size_t kMaxQueuedLines = 1024;
constexpr int kExitPatienceMs = 1000;

bool gClosedAtStart[3] = {false, false, false};

void openOnDevNullIfClosed(int descriptor) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) {
        return;
    }
    gClosedAtStart[descriptor] = true;
    // The lowest free number: this one, as the lower ones are open by now.
    int opened = open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != descriptor) {
        dup2(opened, descriptor);
        close(opened);
    }
}

struct ConsoleQueue {
    std::mutex mutex;
    std::condition_variable linesWaiting;
    std::deque<std::string> lines;
    size_t bytes = 0;
    std::string partial;  // printed since the last line end
    unsigned long dropped = 0;
    bool writerStarted = false;
};

// Never destroyed: the writer may still be writing while the process ends.
ConsoleQueue* gConsole = nullptr;
// Read without the lock by finishConsoleLines, which may run in a signal
// handler.
std::atomic<unsigned long> gUnwritten{0};  // queued or being written
std::atomic<unsigned long> gWritten{0};

std::string droppedNote(unsigned long count) {
    return "tovu: " + std::to_string(count) + (count == 1 ? " console line was" : " console lines were") +
           " dropped while the console was not reading\n";
}

// Called with the lock held.
void enqueue(ConsoleQueue& q, std::string line) {
    q.bytes += line.size();
    q.lines.push_back(std::move(line));
    ++gUnwritten;
    q.linesWaiting.notify_one();
}

void enqueueDroppedNote(ConsoleQueue& q) {
    enqueue(q, droppedNote(q.dropped));
    q.dropped = 0;
}

void acceptLine(ConsoleQueue& q, std::string line) {
    // A line longer than the bound still goes when nothing waits before it.
    bool full = q.lines.size() >= kMaxQueuedLines || q.bytes + line.size() > kMaxQueuedBytes;
    if (full && !q.lines.empty()) {
        ++q.dropped;
        return;
    }
    // There is room again, so the console has taken lines since the drop:
    // the note goes where the lines are missing.
    if (q.dropped) {
        enqueueDroppedNote(q);
    }
    enqueue(q, std::move(line));
}

// Blocks as long as the console does; gives a line up only when the console
// is gone (a closed pipe: SIGPIPE is ignored once the X connection is open).
void writeWhole(const std::string& line) {
    const char* data = line.data();
    size_t left = line.size();
    while (left > 0) {
        ssize_t written = write(STDOUT_FILENO, data, left);
        if (written > 0) {
            data += written;
            left -= static_cast<size_t>(written);
        } else if (written < 0 && errno == EAGAIN) {
            // A descriptor handed to us non-blocking: wait as a blocking one would.
            pollfd writable = {STDOUT_FILENO, POLLOUT, 0};
            poll(&writable, 1, -1);
        } else if (written < 0 && errno != EINTR) {
            return;
        }
    }
}

void writeLines(ConsoleQueue& q) {
    std::unique_lock<std::mutex> lock(q.mutex);
    for (;;) {
        q.linesWaiting.wait(lock, [&] { return !q.lines.empty(); });
        std::string line = std::move(q.lines.front());
        q.lines.pop_front();
        q.bytes -= line.size();
        lock.unlock();
        writeWhole(line);
        lock.lock();
        ++gWritten;
        --gUnwritten;
        if (q.lines.empty() && q.dropped) {
            enqueueDroppedNote(q);
        }
    }
}

// False when no thread can be had (a process at its limit of threads or of
// address space): then lines are written as they come, as a plain stream
// would.
bool startWriter(ConsoleQueue& q) {
    if (!q.writerStarted) {
        try {
            std::thread([&q] { writeLines(q); }).detach();
            q.writerStarted = true;
        } catch (const std::system_error&) {
            return false;
        }
    }
    return true;
}

ssize_t printToConsole(void*, const char* data, size_t size) {
    ConsoleQueue& q = *gConsole;
    std::lock_guard<std::mutex> lock(q.mutex);
    bool writer = startWriter(q);
    q.partial.append(data, size);
    size_t start = 0;
    for (size_t end; (end = q.partial.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = q.partial.substr(start, end + 1 - start);
        if (writer) {
            acceptLine(q, std::move(line));
        } else {
            writeWhole(line);
        }
    }
    q.partial.erase(0, start);
    return static_cast<ssize_t>(size);
}

void finishConsoleAtExit() {
    std::fflush(stdout);
    {
        std::lock_guard<std::mutex> lock(gConsole->mutex);
        if (!gConsole->partial.empty()) {
            acceptLine(*gConsole, std::move(gConsole->partial));
            gConsole->partial.clear();
        }
    }
    finishConsoleLines();
}

void installConsole() {
    cookie_io_functions_t io = {nullptr, printToConsole, nullptr, nullptr};
    gConsole = new ConsoleQueue();
    FILE* console = fopencookie(nullptr, "w", io);
    if (!console) {
        return;
    }
    // Line by line whatever descriptor 1 is, so that a pipe or a file sees
    // each line when it is printed, as a terminal does.
    setvbuf(console, nullptr, _IOLBF, BUFSIZ);
    stdout = console;
    std::atexit(finishConsoleAtExit);
}

// Before the program's own static initialisers, which may open files.
// NOTE: glibc hands constructors the program's arguments.
__attribute__((constructor(101))) void setUpStandardStreams(int, char** argv, char** envp) {
    ensureStackLimit(argv, envp);
    openOnDevNullIfClosed(STDIN_FILENO);
    openOnDevNullIfClosed(STDOUT_FILENO);
    openOnDevNullIfClosed(STDERR_FILENO);
    installConsole();
}

}  // namespace

bool standardStreamWasClosed(int descriptor) {
    return descriptor >= 0 && descriptor <= 2 && gClosedAtStart[descriptor];
}

void finishConsoleLines() {
    unsigned long written = gWritten.load();
    int idleMs = 0;
    while (gUnwritten.load() > 0 && idleMs < kExitPatienceMs) {
        timespec millisecond = {0, 1000000};
        nanosleep(&millisecond, nullptr);
        unsigned long now = gWritten.load();
        idleMs = now == written ? idleMs + 1 : 0;
        written = now;
    }
}
