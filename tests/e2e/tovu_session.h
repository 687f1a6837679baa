// One run of the real tovu binary, seen from outside: started in a fresh
// working directory that holds the test's main.fx, its console collected,
// its window found on the X server. Every wait is bounded; the program is
// killed if it is still running when the session ends.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/desktop_client.h"
#include "tests/support/process_runner.h"
#include "tests/support/temporary_directory.h"

namespace tovu::test {

using namespace std::chrono_literals;

// Generous: one test may share two cores with three others, and a load
// compiles three entry points and fills a 64x64x64 volume.
constexpr std::chrono::milliseconds kPatience = 20s;

// tovu started by /bin/sh in the working directory, as a user's shell
// would: `SETUP; exec PROGRAM REDIRECTIONS`.
struct ShellStart {
    std::string setup;         // "ulimit -v 1048576", or empty
    std::string redirections;  // "<&- >&-", ">console.fifo", or empty
    std::string program;       // empty: the tovu under test
};

class TovuSession {
public:
    // Writes main.fx with the given source first, unless it is empty.
    // boundByFileModes: see ProcessOptions. tovu runs as on an X11 session
    // unless the environment given says otherwise (WAYLAND_DISPLAY).
    explicit TovuSession(const std::string& mainFx, bool boundByFileModes = false,
                         const std::vector<std::pair<std::string, std::string>>& environment = {});
    // Started by the shell; the same otherwise.
    TovuSession(const std::string& mainFx, const ShellStart& start);

    TemporaryDirectory& directory() { return directory_; }
    DesktopClient& desktop() { return desktop_; }
    ProcessRunner& process() { return *process_; }
    unsigned long window() const { return window_; }

    // The window "tovu" once it is mapped; fails the test when it never is.
    bool waitForWindow();
    std::string console() const { return process_->standardOutput(); }
    bool waitForConsoleLines(const std::string& line, int count, std::chrono::milliseconds timeout = kPatience);
    bool waitForConsole(const std::function<bool(const std::string&)>& predicate,
                        std::chrono::milliseconds timeout = kPatience);

    // Captures the window until the picture passes the check; the last
    // capture is kept in lastShot() either way.
    bool waitForPicture(const std::function<bool(const Screenshot&)>& check,
                        std::chrono::milliseconds timeout = kPatience);
    const Screenshot& lastShot() const { return lastShot_; }

    std::optional<ExitStatus> waitForExit(std::chrono::milliseconds timeout = kPatience) {
        return process_->waitForExit(timeout);
    }

    // Console, standard error and, when there is one, the last capture
    // written next to the test's working directory, for a failure message.
    std::string report(const std::string& name);

private:
    TemporaryDirectory directory_;
    DesktopClient desktop_;
    std::unique_ptr<ProcessRunner> process_;
    unsigned long window_ = 0;
    Screenshot lastShot_;
};

// The path of the program under test.
const char* tovuBinary();

}  // namespace tovu::test
