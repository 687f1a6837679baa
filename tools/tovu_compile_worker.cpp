// The compile helper that the program starts next to itself: it compiles
// what arrives on standard input and answers on standard output, so that a
// crash of glslang ends this process and not the program.
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "gfx/gl/compile_worker_protocol.h"

int main() {
    // Ends with the program even if the program could not close its end.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() == 1) return 0;
    serveCompiles(STDIN_FILENO, STDOUT_FILENO);
    // The program has closed its end and is ending too; its death must not
    // cut this end short (in an instrumented build, the leak check at exit).
    prctl(PR_SET_PDEATHSIG, 0);
    return 0;
}
