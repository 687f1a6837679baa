#include "gfx/d3dx/compile_worker.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "gfx/hlsl/compile_worker_protocol.h"
#include "gfx/hlsl/messages.h"

namespace {

constexpr int kCompileTimeLimitMs = 10000;
constexpr const char* kWorkerName = "tovu-compile-worker";

struct Worker {
    pid_t pid = -1;
    int socket = -1;
};

Worker worker;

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

// Empty once the helper runs; else why it does not, for the message.
std::string startWorker() {
    // Looked up at every start: a helper put back while tovu runs is found.
    std::string path = workerPath();
    std::string cannot = "the compile helper " + path + " cannot be started (";
    const std::string withoutIt = "); tovu does not compile without it";
    if (access(path.c_str(), X_OK) != 0) return cannot + std::strerror(errno) + withoutIt;
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
        return cannot + std::strerror(errno) + withoutIt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], STDOUT_FILENO);
    char* argv[] = {const_cast<char*>(kWorkerName), nullptr};
    char* envp[] = {nullptr};  // the helper reads no environment
    pid_t pid = -1;
    int failed = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp);
    posix_spawn_file_actions_destroy(&actions);
    close(sockets[1]);
    if (failed != 0) {
        close(sockets[0]);
        return cannot + std::strerror(failed) + withoutIt;
    }
    worker.pid = pid;
    worker.socket = sockets[0];
    return "";
}

// Returns the helper's wait status.
int stopWorker() {
    kill(worker.pid, SIGKILL);
    close(worker.socket);
    int status = 0;
    while (waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
    }
    worker = Worker{};
    return status;
}

// A helper that died while it waited for work (killed from outside, say)
// is forgotten, so that the next compile starts a fresh one.
void forgetWorkerDiedWhileIdle() {
    int status = 0;
    if (worker.pid >= 0 && waitpid(worker.pid, &status, WNOHANG) == worker.pid) {
        close(worker.socket);
        worker = Worker{};
    }
}

std::string howItEnded(int status) {
    if (WIFSIGNALED(status))
        return std::string("signal ") + std::to_string(WTERMSIG(status)) + ", " + strsignal(WTERMSIG(status));
    return "exit status " + std::to_string(WEXITSTATUS(status));
}

bool ranOutOfMemory(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == kWorkerOutOfMemoryExit; }

long long nowMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

bool waitReadable(long long deadline) {
    for (;;) {
        long long left = deadline - nowMs();
        if (left <= 0) return false;
        pollfd poll_fd{worker.socket, POLLIN, 0};
        int ready = poll(&poll_fd, 1, int(left));
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

std::string includeReply(const std::string& body, const IncludeSource& includes) {
    FrameReader reader(body);
    IncludeKind kind = reader.u32() == uint32_t(IncludeKind::system) ? IncludeKind::system : IncludeKind::local;
    std::string requested = reader.text();
    std::string includerName = reader.text();
    IncludeFile file;
    bool found = reader.ok() && includes && includes(kind, requested, includerName, &file);
    FrameWriter reply;
    reply.u32(found ? 1 : 0);
    reply.text(file.name);
    reply.text(file.text);
    reply.text(file.error);
    return reply.bytes();
}

enum class Outcome { done, crashed, timedOut };

Outcome converse(const HlslSource& source, const IncludeSource& includes, HlslCompileResult* result) {
    if (!writeFrame(worker.socket, WorkerFrame::compile, encodeSource(source))) return Outcome::crashed;
    long long deadline = nowMs() + kCompileTimeLimitMs;
    for (;;) {
        if (!waitReadable(deadline)) return nowMs() >= deadline ? Outcome::timedOut : Outcome::crashed;
        WorkerFrame type;
        std::string body;
        if (!readFrame(worker.socket, &type, &body)) return Outcome::crashed;
        if (type == WorkerFrame::result) return decodeResult(body, result) ? Outcome::done : Outcome::crashed;
        if (type != WorkerFrame::include) return Outcome::crashed;
        if (!writeFrame(worker.socket, WorkerFrame::includeReply, includeReply(body, includes)))
            return Outcome::crashed;
    }
}

HlslCompileResult failure(const HlslSource& source, const std::string& text) {
    CompileMessages messages;
    messages.error(source.fileName, 1, 1, text);
    HlslCompileResult result;
    result.messages = formatCompileMessages(messages);
    return result;
}

}  // namespace

HlslCompileResult compileIsolated(const HlslSource& source, const IncludeSource& includes) {
    forgetWorkerDiedWhileIdle();
    for (bool retried = false;; retried = true) {
        bool fresh = worker.pid < 0;
        if (fresh) {
            std::string why = startWorker();
            if (!why.empty()) return failure(source, why);
        }
        HlslCompileResult result;
        Outcome outcome = converse(source, includes, &result);
        if (outcome == Outcome::done) return result;
        int status = stopWorker();
        if (outcome == Outcome::timedOut)
            return failure(source, "the compiler did not finish within " + std::to_string(kCompileTimeLimitMs / 1000) +
                                       " s and was stopped");
        if (ranOutOfMemory(status))
            return failure(source, "the compiler ran out of memory (limit " +
                                       std::to_string(kWorkerMemoryLimitMb / 1024) + " GB)");
        // A helper that had served compiles before may have died between
        // two of them: the file gets one fresh helper before it is blamed.
        if (!fresh && !retried) continue;
        return failure(source, "the compiler crashed on this file (" + howItEnded(status) + ")");
    }
}
