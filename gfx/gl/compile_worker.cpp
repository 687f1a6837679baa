#include "gfx/gl/compile_worker.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "gfx/gl/compile_messages.h"
#include "gfx/gl/compile_worker_protocol.h"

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
    if (length <= 0) return "";
    std::string path(self, size_t(length));
    size_t slash = path.find_last_of('/');
    path = path.substr(0, slash + 1) + TOVU_WORKER_DIR_FROM_BIN "/" + kWorkerName;
    return access(path.c_str(), X_OK) == 0 ? path : "";
}

bool startWorker() {
    static const std::string path = workerPath();
    if (path.empty()) return false;
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) return false;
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
        return false;
    }
    worker.pid = pid;
    worker.socket = sockets[0];
    return true;
}

// Returns how the helper ended, for the message.
std::string stopWorker(bool kill) {
    if (worker.pid < 0) return "";
    if (kill) ::kill(worker.pid, SIGKILL);
    close(worker.socket);
    int status = 0;
    while (waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
    }
    worker = Worker{};
    if (WIFSIGNALED(status))
        return std::string("signal ") + std::to_string(WTERMSIG(status)) + ", " + strsignal(WTERMSIG(status));
    return "exit status " + std::to_string(WEXITSTATUS(status));
}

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
    if (worker.pid < 0 && !startWorker()) return compileHlsl(source, includes);
    HlslCompileResult result;
    switch (converse(source, includes, &result)) {
    case Outcome::done:
        return result;
    case Outcome::timedOut:
        stopWorker(true);
        return failure(source, "the compiler did not finish within " +
                                   std::to_string(kCompileTimeLimitMs / 1000) + " s and was stopped");
    case Outcome::crashed:
        break;
    }
    std::string how = stopWorker(true);
    return failure(source, "the compiler crashed on this file (" + how + ")");
}
