#include "gfx/gl/live_counts.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace {

// The signal handler reads them; that is only sound while they are lock-free.
static_assert(std::atomic<long>::is_always_lock_free, "live counts must be readable in a signal handler");

std::atomic<long> gGlObjects{0};
std::atomic<long> gInterfaces{0};

unsigned long appendText(char* at, const char* text) {
    unsigned long length = 0;
    while (text[length]) {
        at[length] = text[length];
        ++length;
    }
    return length;
}

unsigned long appendNumber(char* at, long value) {
    char digits[24];
    unsigned long count = 0;
    // Counted in unsigned so that the most negative value has a magnitude.
    unsigned long magnitude = value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    unsigned long length = 0;
    if (value < 0) at[length++] = '-';
    while (count) at[length++] = digits[--count];
    return length;
}

// "live counts: gl objects N, interfaces M\n" into text, without stdio,
// locale or allocation: it runs in a signal handler.
unsigned long formatLiveCountsLine(long glObjects, long interfaces, char* text) {
    unsigned long length = appendText(text, "live counts: gl objects ");
    length += appendNumber(text + length, glObjects);
    length += appendText(text + length, ", interfaces ");
    length += appendNumber(text + length, interfaces);
    text[length++] = '\n';
    return length;
}

void answerLiveCountsRequest(int) {
    int savedErrno = errno;
    char line[96];
    unsigned long length = formatLiveCountsLine(gGlObjects.load(), gInterfaces.load(), line);
    // One write, so the line never interleaves with another writer's text.
    ssize_t written = write(STDERR_FILENO, line, length);
    (void)written;
    errno = savedErrno;
}

// NOTE: SA_RESTART, so that a request arriving during a read or write of the
// program (its console, the compile helper's socket) resumes that call rather
// than failing it; the waits that are never restarted (nanosleep, poll) are
// retried on EINTR where the layer makes them.
bool installLiveCountsHandler() {
    if (!std::getenv("TOVU_LIVE_COUNTS")) return false;
    struct sigaction action = {};
    action.sa_handler = answerLiveCountsRequest;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGUSR1, &action, nullptr) == 0;
}

const bool gLiveCountsHandlerInstalled = installLiveCountsHandler();

}  // namespace

LiveCounts liveCounts() { return {gGlObjects.load(), gInterfaces.load()}; }
void countGlObjects(long delta) { gGlObjects += delta; }
void countInterfaces(long delta) { gInterfaces += delta; }
