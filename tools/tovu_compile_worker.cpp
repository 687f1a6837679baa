// The compile helper that the program starts next to itself: it compiles
// what arrives on standard input and answers on standard output, so that a
// crash of glslang ends this process and not the program.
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

}  // namespace

int main() {
    // Ends with the program even if the program could not close its end.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1) return 0;
    limitMemory();
    serveCompiles(STDIN_FILENO, STDOUT_FILENO);
    // The program has closed its end and is ending too; its death must not
    // cut this end short (in an instrumented build, the leak check at exit).
    prctl(PR_SET_PDEATHSIG, 0);
    return 0;
}
