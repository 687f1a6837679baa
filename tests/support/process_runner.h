// A child process for tests that drive a program from outside: started in a
// directory of the test's choosing, its standard output on a pseudo-terminal
// (the program sees a console, so its lines arrive as they are written) and
// its standard error on a pipe, both collected by a reader thread. Every wait
// is bounded, and a child still running when its runner goes away is stopped.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tovu::test {

struct ProcessOptions {
    std::string program;
    std::vector<std::string> arguments;
    std::string workingDirectory;
    // Names removed from the child's environment (e.g. DISPLAY), then names
    // set in it.
    std::vector<std::string> unsetEnvironment;
    std::vector<std::pair<std::string, std::string>> environment;
    // The child is refused what a file's mode bits refuse even when it runs
    // as root: the capabilities that override them are dropped before exec.
    bool boundByFileModes = false;
};

struct ExitStatus {
    bool exited = false;  // false: ended by a signal
    int code = 0;         // exit code, or the signal number
};

class ProcessRunner {
public:
    // Throws std::runtime_error when the child cannot be started.
    explicit ProcessRunner(const ProcessOptions& options);
    ~ProcessRunner();
    ProcessRunner(const ProcessRunner&) = delete;
    ProcessRunner& operator=(const ProcessRunner&) = delete;

    pid_t pid() const { return pid_; }
    std::string standardOutput() const;
    std::string standardError() const;

    // True as soon as the predicate holds for the output collected so far;
    // false when the timeout passes or the output ended without it holding.
    bool waitForOutput(const std::function<bool(const std::string&)>& predicate, std::chrono::milliseconds timeout);

    // The status once the child has ended; nothing when it still runs after
    // the timeout. Standard output and error are complete when it returns.
    std::optional<ExitStatus> waitForExit(std::chrono::milliseconds timeout);

    // SIGKILL and reap; harmless when the child has already ended.
    void kill();
    // SIGTERM to the child's process group, as a desktop ends its clients,
    // so that they remove what they made (sway its X display's lock file and
    // socket); SIGKILL for what still runs after 2 s. The runner's
    // destructor stops its child.
    void stop();

private:
    void readOutput();
    bool reap(bool block);

    pid_t pid_ = -1;
    int outputFd_ = -1;  // pseudo-terminal master
    int errorFd_ = -1;   // read end of the standard error pipe
    int wakeFd_[2] = {-1, -1};
    std::optional<ExitStatus> status_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::string output_;
    std::string error_;
    bool outputEnded_ = false;
    std::thread reader_;
};

// Counts the lines of text that equal line exactly.
int countLines(const std::string& text, const std::string& line);
// Counts the lines of text that begin with start.
int countLinesStartingWith(const std::string& text, const std::string& start);

// The lines of text without their line ends ("\n", "\r\n").
std::vector<std::string> splitLines(const std::string& text);
// The same without the empty ones.
std::vector<std::string> nonEmptyLines(const std::string& text);

}  // namespace tovu::test
