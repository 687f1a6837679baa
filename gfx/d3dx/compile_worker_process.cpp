#include "gfx/d3dx/compile_worker_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

constexpr const char* kWorkerName = "tovu-compile-worker";

// The helper is found from the running executable, at the same relative
// place in the build tree as in an installed prefix (bin/ to libexec/tovu/),
// so that a prefix moved elsewhere still works.
std::string workerPath() {
    char self[4096];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return kWorkerName;
    std::string path(self, size_t(length));
    size_t slash = path.find_last_of('/');
    path = path.substr(0, slash + 1) + TOVU_WORKER_DIR_FROM_BIN "/" + kWorkerName;
    return std::filesystem::path(path).lexically_normal().string();
}

// In the child between fork and exec: only system calls (the program has
// threads, whose locks may be held at the fork). The helper gets the
// socket as standard input and output, keeps standard error (where a
// crashing compiler's last words go) and nothing else the program or its
// parent had open; it dies with the program even when it is not ours and
// never asks for that itself. A failed exec reports errno on the pipe,
// which the exec closes when it succeeds.
[[noreturn]] void becomeWorker(const char* path, int socket, pid_t parent, int report) {
    char* argv[] = {const_cast<char*>(kWorkerName), nullptr};
    char* envp[] = {nullptr};  // the helper reads no environment
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
    // Out of the way of the standard descriptors, should they be closed.
    if (socket <= STDERR_FILENO) socket = fcntl(socket, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (report <= STDERR_FILENO) report = fcntl(report, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (socket < 0 || report < 0) _exit(127);
    if (dup2(socket, STDIN_FILENO) < 0 || dup2(socket, STDOUT_FILENO) < 0) _exit(127);
    if (close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        for (int fd = STDERR_FILENO + 1; fd < 65536; ++fd)
            if (fd != report) close(fd);
    }
    execve(path, argv, envp);
    int error = errno;
    ssize_t ignored = write(report, &error, sizeof error);
    (void)ignored;
    _exit(127);
}

// 0 when the exec went through; else its errno.
int execError(int report) {
    int error = 0;
    ssize_t got;
    do got = read(report, &error, sizeof error);
    while (got < 0 && errno == EINTR);
    return got == sizeof error ? error : 0;
}

bool waitForEnd(pid_t pid, int graceMs, int* status) {
    for (int waited = 0;; waited += 5) {
        pid_t ended = waitpid(pid, status, WNOHANG);
        if (ended == pid) return true;
        if (ended < 0 && errno != EINTR) return true;
        if (waited >= graceMs) return false;
        timespec pause{0, 5000000};
        nanosleep(&pause, nullptr);
    }
}

std::string procField(pid_t pid, const char* file, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return line.substr(std::strlen(field));
    return "";
}

}  // namespace

std::string startWorkerProcess(WorkerProcess* worker) {
    // Looked up at every start: a helper put back while tovu runs is found.
    std::string path = workerPath();
    std::string cannot = "the compile helper " + path + " cannot be started (";
    const std::string withoutIt = "); tovu does not compile without it";
    if (access(path.c_str(), X_OK) != 0) return cannot + std::strerror(errno) + withoutIt;
    int sockets[2], report[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
        return cannot + std::strerror(errno) + withoutIt;
    if (pipe2(report, O_CLOEXEC) != 0) {
        int error = errno;
        close(sockets[0]);
        close(sockets[1]);
        return cannot + std::strerror(error) + withoutIt;
    }
    pid_t parent = getpid();
    pid_t pid = fork();
    if (pid == 0) becomeWorker(path.c_str(), sockets[1], parent, report[1]);
    int forkError = errno;
    close(sockets[1]);
    close(report[1]);
    int error = pid < 0 ? forkError : execError(report[0]);
    close(report[0]);
    if (error != 0) {
        if (pid > 0) waitpid(pid, nullptr, 0);
        close(sockets[0]);
        return cannot + std::strerror(error) + withoutIt;
    }
    fcntl(sockets[0], F_SETFL, fcntl(sockets[0], F_GETFL) | O_NONBLOCK);
    worker->pid = pid;
    worker->socket = sockets[0];
    return "";
}

WorkerEnding endWorkerProcess(WorkerProcess* worker, int graceMs) {
    WorkerEnding ending;
    close(worker->socket);
    if (!waitForEnd(worker->pid, graceMs, &ending.status)) {
        ending.endedByUs = true;
        kill(worker->pid, SIGKILL);
        while (waitpid(worker->pid, &ending.status, 0) < 0 && errno == EINTR) {
        }
    }
    *worker = WorkerProcess{};
    return ending;
}

void forgetWorkerIfDead(WorkerProcess* worker) {
    int status = 0;
    if (worker->pid >= 0 && waitpid(worker->pid, &status, WNOHANG) == worker->pid) {
        close(worker->socket);
        *worker = WorkerProcess{};
    }
}

bool workerIsStopped(pid_t pid) {
    std::string state = procField(pid, "status", "State:");
    size_t letter = state.find_first_not_of(" \t");
    return letter != std::string::npos && (state[letter] == 'T' || state[letter] == 't');
}

long workerResidentMb(pid_t pid) {
    std::istringstream kilobytes(procField(pid, "status", "VmRSS:"));
    long value = -1;
    return kilobytes >> value ? value / 1024 : -1;
}
