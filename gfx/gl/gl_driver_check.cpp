// The driver check: both its sides, the program that asks and the process
// that answers. Each context API makes the check's context
// (makeDriverCheckContext) where it makes its others; the rest is here.
#include "gfx/gl/gl_driver_check.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <string>

#include "gfx/gl/gl_api.h"
#include "gfx/gl/gl_context_calls.h"

namespace {

// The line of standard error in which the check says why it made no
// context.
constexpr const char* kReasonMark = "driver check: ";

// What the child tells by its exit code.
enum ChildAnswer {
    kDriverReady = 0,
    kNoCoreContexts = kDriverCheckNoCoreContexts,
    kNoContext = 2,
    kTestFailed = 3,
    kFault = 4,
    kNoRoom = 5
};

// The program needs address space beyond what the check takes (its window,
// targets, textures, threads): held back during the check, so that a check
// that passes under an address-space limit leaves the program room for them.
// Under `ulimit -v` with two rasteriser threads, the check alone passed at
// 300 MB where the program then faulted. What the program needs varies from
// run to run (its threads' allocation arenas come as they run), so a limit
// close to it can still end it later, only less often.
constexpr size_t kProgramHeadroomBytes = 96u << 20;

std::string checkEnding(int status) {
    if (WIFSIGNALED(status))
        return std::string("it ended by signal ") + std::to_string(WTERMSIG(status)) + ", " +
               strsignal(WTERMSIG(status));
    switch (WEXITSTATUS(status)) {
    case kNoContext: return "no 3.3 core context could be made";
    case kTestFailed: return "its first draw did not come out right";
    case kFault: return "the driver crashed";
    case kNoRoom: return "no address space is left for the program beside it";
    default: return "exit status " + std::to_string(WEXITSTATUS(status));
    }
}

// A driver that cannot start its threads may wait for them for ever
// (llvmpipe under `ulimit -u`, with one of its rasteriser threads refused):
// the check has a time limit, far above the fraction of a second it takes.
constexpr int kDriverCheckLimitMs = 10000;

// What the check writes on its standard error (the driver's own words,
// then the check's reason), kept up to a few lines' worth; read as it
// comes, so that a check that writes more never waits on a full pipe.
struct CheckWords {
    int descriptor = -1;  // the pipe's end to read, not blocking
    std::string text;

    void take() {
        char buffer[4096];
        ssize_t count;
        while ((count = read(descriptor, buffer, sizeof buffer)) > 0 || (count < 0 && errno == EINTR))
            if (count > 0 && text.size() < 4096) text.append(buffer, size_t(count));
    }
};

// False when the check was still running at the limit; it is killed then.
bool waitForCheck(pid_t child, int* status, CheckWords* words) {
    for (int waitedMs = 0;; waitedMs += 5) {
        words->take();
        pid_t ended = waitpid(child, status, WNOHANG);
        if (ended == child) {
            words->take();
            return true;
        }
        if (ended < 0 && errno != EINTR) {
            *status = 0;
            return true;
        }
        if (waitedMs >= kDriverCheckLimitMs) break;
        timespec pause{0, 5000000};
        nanosleep(&pause, nullptr);
    }
    if (child > 0) kill(child, SIGKILL);
    while (waitpid(child, status, 0) < 0 && errno == EINTR) {
    }
    return false;
}

// What the check said of why it made no context, the lines it marks so; and
// the driver's own words, the other lines: "REASON (the driver said: LINE;
// LINE)".
std::string reasonIn(const std::string& text) {
    std::string reason, driver;
    for (size_t start = 0; start < text.size();) {
        size_t end = std::min(text.find('\n', start), text.size());
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.rfind(kReasonMark, 0) == 0) {
            reason = line.substr(std::strlen(kReasonMark));
        } else if (line.find_first_not_of(" \t\r") != std::string::npos) {
            driver += (driver.empty() ? "" : "; ") + line;
        }
    }
    if (driver.empty()) return reason;
    return reason.empty() ? "the driver said: " + driver : reason + " (the driver said: " + driver + ")";
}

// The likeliest reason for a driver to wait for ever, when it is in force.
std::string processLimitNote() {
    rlimit limit;
    if (getrlimit(RLIMIT_NPROC, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= 256) return "";
    return " (the user may run only " + std::to_string(limit.rlim_cur) +
           " processes and threads, ulimit -u: the driver's threads may not have started)";
}

GLuint compiledShader(GLenum stage, const char* source) {
    GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    return compiled ? shader : 0;
}

// What the device does first on its context: a float render target of
// about the program's size, a program compiled and linked, one draw over all
// of it (so that every rasteriser thread of a software driver starts), a
// pixel read back. Run in the check's own process, where a driver that
// faults on the way costs nothing; it leaves everything to that process's
// exit.
bool firstDrawComesOutRight() {
    constexpr GLsizei kSize = 1024;
    GLuint target = 0, framebuffer = 0, vertexArray = 0;
    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, kSize, kSize, 0, GL_RGBA, GL_FLOAT, nullptr);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
    GLuint vertex = compiledShader(GL_VERTEX_SHADER,
                                   "#version 330 core\n"
                                   "void main() {\n"
                                   "    vec2 corner = vec2(gl_VertexID & 1, gl_VertexID >> 1);\n"
                                   "    gl_Position = vec4(corner * 4.0 - 1.0, 0.0, 1.0);\n"
                                   "}\n");
    GLuint fragment = compiledShader(GL_FRAGMENT_SHADER,
                                     "#version 330 core\n"
                                     "out vec4 colour;\n"
                                     "void main() { colour = vec4(0.25, 0.5, 2.0, 1.0); }\n");
    if (!vertex || !fragment) return false;
    GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) return false;
    glUseProgram(program);
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    glViewport(0, 0, kSize, kSize);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    float pixel[4] = {};
    glReadPixels(kSize / 2, kSize / 2, 1, 1, GL_RGBA, GL_FLOAT, pixel);
    return glGetError() == GL_NO_ERROR && pixel[0] == 0.25f && pixel[1] == 0.5f && pixel[2] == 2.0f && pixel[3] == 1.0f;
}

// The check's side: a 3.3 core context of the linked window system's API
// made current without a window, then the first draw on it; the answer is
// the exit code.
[[noreturn]] void answerGlDriverCheck() {
    // Never outlives the program that waits for it (one killed while the
    // driver here waits for ever, say).
    pid_t parent = getppid();
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent || parent == 1) _exit(kNoCoreContexts);
    // A fault is an answer too, and nothing for a sanitizer to report.
    for (int fault : {SIGSEGV, SIGBUS, SIGABRT, SIGILL, SIGFPE}) signal(fault, [](int) { _exit(kFault); });
    // Reserved, never touched: it costs no memory.
    if (mmap(nullptr, kProgramHeadroomBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0) ==
        MAP_FAILED)
        _exit(kNoRoom);
    std::string why;
    CheckContext context = makeDriverCheckContext(&why);
    // Standard error goes to the program that asked, beside what the driver
    // wrote there itself; the exit code answers all the same.
    if (context != CheckContext::made) {
        std::string line = kReasonMark + why + "\n";
        ssize_t written = write(STDERR_FILENO, line.data(), line.size());
        (void)written;
    }
    switch (context) {
    case CheckContext::noCoreContexts: _exit(kNoCoreContexts);
    case CheckContext::noContext: _exit(kNoContext);
    case CheckContext::made: break;
    }
    _exit(firstDrawComesOutRight() ? kDriverReady : kTestFailed);
}

constexpr const char* kDriverCheck = "tovu-gl-driver-check";

// The executable started again as the driver check answers it and ends
// before anything of the program runs. NOTE: glibc hands constructors the
// program's arguments.
__attribute__((constructor)) void answerWhenStartedAsDriverCheck(int argc, char** argv, char**) {
    if (argc == 1 && argv && argv[0] && std::strcmp(argv[0], kDriverCheck) == 0) answerGlDriverCheck();
}

}  // namespace

// The question is asked by a process of its own on a connection of its own.
// A server that goes away meanwhile must be an answer, not the end of the
// program, and Mesa's GLX goes on with a dead connection until it crashes:
// only the check may. So may a driver that cannot start (under an
// address-space limit llvmpipe faults while it makes its first context or
// compiles its first shader), which is why the check goes as far as a draw.
// NOTE: a fresh process, not a fork: a forked child of a program with
// threads may only call what is async-signal-safe, and Xlib, the dynamic
// loader and the driver are not (a lock another thread held at the fork
// stays held in the child, which then waits for ever).
GlDriverStart checkGlDriver(std::string* why) {
    int words[2];
    if (pipe2(words, O_CLOEXEC | O_NONBLOCK) != 0) {
        *why = std::string("no pipe to hear the GL driver's test process on: ") + std::strerror(errno);
        return GlDriverStart::fails;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int descriptor : {STDIN_FILENO, STDOUT_FILENO})
        posix_spawn_file_actions_addopen(&actions, descriptor, "/dev/null", O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&actions, words[1], STDERR_FILENO);
    char* argv[] = {const_cast<char*>(kDriverCheck), nullptr};
    pid_t child = -1;
    int failed = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(words[1]);
    CheckWords heard;
    heard.descriptor = words[0];
    if (failed != 0) {
        close(words[0]);
        *why = std::string("no process to try the GL driver in: ") + std::strerror(failed);
        return GlDriverStart::fails;
    }
    int status = 0;
    bool ended = waitForCheck(child, &status, &heard);
    close(words[0]);
    std::string reason = reasonIn(heard.text);
    if (!ended) {
        *why = "the GL driver did not start in a test process: it did not finish within " +
               std::to_string(kDriverCheckLimitMs / 1000) + " s and was stopped" + processLimitNote();
        return GlDriverStart::fails;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == kDriverReady) return GlDriverStart::ready;
    if (WIFEXITED(status) && WEXITSTATUS(status) == kNoCoreContexts) {
        *why = reason;
        return GlDriverStart::noCoreContexts;
    }
    bool noContext = WIFEXITED(status) && WEXITSTATUS(status) == kNoContext;
    *why = "the GL driver did not start in a test process: " +
           (noContext && !reason.empty() ? reason : checkEnding(status) + (reason.empty() ? "" : ": " + reason));
    return GlDriverStart::fails;
}
