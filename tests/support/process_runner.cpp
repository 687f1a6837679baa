#include "tests/support/process_runner.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace tovu::test {

namespace {

[[noreturn]] void failInChild(int reportFd, int error) {
    // Only async-signal-safe calls between fork and exec.
    ssize_t ignored = write(reportFd, &error, sizeof error);
    (void)ignored;
    _exit(127);
}

void closeFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

ExitStatus statusFromWait(int raw) {
    ExitStatus status;
    status.exited = WIFEXITED(raw);
    status.code = status.exited ? WEXITSTATUS(raw) : WTERMSIG(raw);
    return status;
}

}  // namespace

ProcessRunner::ProcessRunner(const ProcessOptions& options) {
    // Raw mode: the program's "\n" must reach us as it wrote it, not as "\r\n".
    termios raw{};
    cfmakeraw(&raw);
    int terminal = -1;
    if (openpty(&outputFd_, &terminal, nullptr, &raw, nullptr) != 0)
        throw std::runtime_error(std::string("openpty: ") + strerror(errno));
    int errorPipe[2];
    int execReport[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0 || pipe2(execReport, O_CLOEXEC) != 0 || pipe2(wakeFd_, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + strerror(errno));

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(options.program.c_str()));
    for (const std::string& a : options.arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error(std::string("fork: ") + strerror(errno));
    if (pid_ == 0) {
        // Own session and process group, so that kill() reaches whatever the
        // program starts itself, and the terminal is its console.
        setsid();
        ioctl(terminal, TIOCSCTTY, 0);
        int nothing = open("/dev/null", O_RDONLY);
        if (nothing < 0 || dup2(nothing, 0) < 0 || dup2(terminal, 1) < 0 || dup2(errorPipe[1], 2) < 0)
            failInChild(execReport[1], errno);
        if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0)
            failInChild(execReport[1], errno);
        for (const std::string& name : options.unsetEnvironment) unsetenv(name.c_str());
        for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
        // Root's capabilities after exec are its bounding set (the inheritable
        // set is empty here), so dropping them from it is enough. An ordinary
        // user has neither and may not drop them: its refusal is expected.
        if (options.boundByFileModes && geteuid() == 0 &&
            (prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0 ||
             prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) != 0))
            failInChild(execReport[1], errno);
        execv(options.program.c_str(), argv.data());
        failInChild(execReport[1], errno);
    }
    close(terminal);
    close(errorPipe[1]);
    close(execReport[1]);
    errorFd_ = errorPipe[0];

    int childError = 0;
    ssize_t got = read(execReport[0], &childError, sizeof childError);
    close(execReport[0]);
    if (got == sizeof childError) {
        reap(true);
        closeFd(outputFd_);
        closeFd(errorFd_);
        closeFd(wakeFd_[0]);
        closeFd(wakeFd_[1]);
        throw std::runtime_error("cannot start " + options.program + ": " + strerror(childError));
    }
    reader_ = std::thread([this] { readOutput(); });
}

ProcessRunner::~ProcessRunner() {
    stop();
    if (reader_.joinable()) {
        char stop = 0;
        ssize_t ignored = write(wakeFd_[1], &stop, 1);
        (void)ignored;
        reader_.join();
    }
    closeFd(outputFd_);
    closeFd(errorFd_);
    closeFd(wakeFd_[0]);
    closeFd(wakeFd_[1]);
}

void ProcessRunner::readOutput() {
    bool outputOpen = true;
    bool errorOpen = true;
    char buffer[4096];
    while (outputOpen || errorOpen) {
        pollfd fds[3] = {
            {outputOpen ? outputFd_ : -1, POLLIN, 0}, {errorOpen ? errorFd_ : -1, POLLIN, 0}, {wakeFd_[0], POLLIN, 0}};
        if (poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[2].revents) break;
        for (int i = 0; i < 2; ++i) {
            if (!fds[i].revents) continue;
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            std::lock_guard<std::mutex> lock(mutex_);
            if (n > 0) {
                (i == 0 ? output_ : error_).append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                // NOTE: Linux answers EIO on the master once every holder of
                // the terminal has closed it; that is the end of the output.
                (i == 0 ? outputOpen : errorOpen) = false;
            }
            changed_.notify_all();
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    outputEnded_ = true;
    changed_.notify_all();
}

std::string ProcessRunner::standardOutput() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return output_;
}

std::string ProcessRunner::standardError() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
}

bool ProcessRunner::waitForOutput(const std::function<bool(const std::string&)>& predicate,
                                  std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return predicate(output_) || outputEnded_; }) && predicate(output_);
}

bool ProcessRunner::reap(bool block) {
    if (status_) return true;
    int raw = 0;
    pid_t r;
    do {
        r = waitpid(pid_, &raw, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r != pid_) return false;
    status_ = statusFromWait(raw);
    return true;
}

std::optional<ExitStatus> ProcessRunner::waitForExit(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!reap(false)) {
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A helper the program started may still hold the terminal; do not wait
    // for it beyond the caller's budget.
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_until(lock, std::max(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(500)),
                        [&] { return outputEnded_; });
    return status_;
}

void ProcessRunner::kill() {
    if (pid_ <= 0 || status_) return;
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    reap(true);
}

void ProcessRunner::stop() {
    if (pid_ <= 0 || status_) return;
    ::kill(-pid_, SIGTERM);
    ::kill(-pid_, SIGCONT);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    siginfo_t info{};
    // Not reaped yet: while the child is a zombie its group cannot be taken
    // over, so what is left of it still gets the SIGKILL.
    while (waitid(P_PID, pid_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    kill();
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> nonEmptyLines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::string& line : splitLines(text))
        if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}

int countLines(const std::string& text, const std::string& line) {
    int count = 0;
    for (const std::string& l : splitLines(text))
        if (l == line) ++count;
    return count;
}

int countLinesStartingWith(const std::string& text, const std::string& start) {
    int count = 0;
    for (const std::string& line : splitLines(text)) count += line.rfind(start, 0) == 0;
    return count;
}

}  // namespace tovu::test
