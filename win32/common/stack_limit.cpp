#include "win32/common/stack_limit.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

// What glibc and most shells give by default, and so what the driver and
// the program are used to.
constexpr rlim_t kWantedBytes = rlim_t(8) << 20;
// Below this the driver's compile can run out: the example needs about
// 100 KB on the main thread and faulted at 64 KB; statements nested as deep
// as the compile lets them (256) take the driver about 1.5 MB.
constexpr rlim_t kNeededBytes = rlim_t(4) << 20;

}  // namespace

void ensureStackLimit(char** argv, char** envp) {
    rlimit limit;
    if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= kWantedBytes)
        return;
    // Past the hard limit only where that may be raised too (as root).
    rlimit raised = {kWantedBytes,
                     limit.rlim_max == RLIM_INFINITY ? RLIM_INFINITY : std::max(limit.rlim_max, kWantedBytes)};
    bool done = setrlimit(RLIMIT_STACK, &raised) == 0;
    if (!done && limit.rlim_max > limit.rlim_cur) {
        raised = {std::min(limit.rlim_max, kWantedBytes), limit.rlim_max};
        done = setrlimit(RLIMIT_STACK, &raised) == 0;
    }
    if (done && argv && argv[0]) {
        execve("/proc/self/exe", argv, envp);
        // Not started again: go on with the stack there is.
        setrlimit(RLIMIT_STACK, &limit);
    }
    if (limit.rlim_cur >= kNeededBytes) return;
    char line[200];
    int length = std::snprintf(
        line, sizeof line, "%s: the stack size limit is %lu KB (ulimit -s), below the %lu KB it needs\n",
        argv && argv[0] ? argv[0] : "tovu", (unsigned long)(limit.rlim_cur >> 10), (unsigned long)(kNeededBytes >> 10));
    ssize_t ignored = write(STDERR_FILENO, line, size_t(length > 0 ? length : 0));
    (void)ignored;
    _exit(1);
}
