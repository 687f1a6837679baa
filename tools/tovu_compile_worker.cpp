// The compile helper that the program starts next to itself: it compiles
// what arrives on standard input and answers on standard output, so that a
// crash of glslang ends this process and not the program.
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <new>

#include "gfx/hlsl/compile_worker_protocol.h"

namespace {

// An allocation refused under the limit ends the helper with an exit code
// of its own, which the program turns into its own message; the compile
// would not get far on memory that is not there anyway.
void limitMemory() {
    // NOTE: not under AddressSanitizer: its shadow memory alone reserves
    // terabytes of address space before main, so any limit on it fails every
    // later mapping, and its allocator ends the process with a report of
    // its own instead of refusing the allocation. The sanitizer build runs
    // the helper without a limit, and the test of the limit is skipped there.
#ifndef TOVU_SANITIZE
    const rlim_t bytes = rlim_t(kWorkerMemoryLimitMb) << 20;
    rlimit limit = {bytes, bytes};
    setrlimit(RLIMIT_AS, &limit);
#endif
    std::set_new_handler([] { _exit(kWorkerOutOfMemoryExit); });
}

// glslang's parser and its passes over the tree recurse once or more for
// every level of an expression or statement: 5,000 nested parentheses,
// 2,000 nested ifs, a sum of 15,000 terms or 20,000 chained swizzles went
// 22,000 frames deep and past the 8 MB of a main thread. The compiles run
// on a thread with room for sixteen times that; the stack is reserved,
// not used, so it costs memory only as deep as a compile goes.
constexpr size_t kCompileStackBytes = size_t(128) << 20;

void* serve(void*) {
    prepareHlslCompiler();
    serveCompiles(STDIN_FILENO, STDOUT_FILENO);
    return nullptr;
}

// Serves on the thread of its own, or here where none can be had.
void serveOnALargeStack() {
    pthread_attr_t attributes;
    pthread_t thread;
    bool started = pthread_attr_init(&attributes) == 0 &&
                   pthread_attr_setstacksize(&attributes, kCompileStackBytes) == 0 &&
                   pthread_create(&thread, &attributes, serve, nullptr) == 0;
    pthread_attr_destroy(&attributes);
    if (started) pthread_join(thread, nullptr);
    else serve(nullptr);
}

}  // namespace

int main() {
    // Ends with the program even if the program could not close its end.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1) return 0;
    limitMemory();
    serveOnALargeStack();
    // The program has closed its end and is ending too; its death must not
    // cut this end short (in an instrumented build, the leak check at exit).
    prctl(PR_SET_PDEATHSIG, 0);
    return 0;
}
