// The unprivileged user a test's Wayland desktop runs as: compositors (sway)
// and the session bus refuse to run as root, or want a user of their own.
// Run as root, the test makes a system user for itself alone (named after
// its process, so that tests running at once never share one) and removes it,
// with every process left running as it, when the object goes away. Run as
// another user, the desktop is that user's.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/tovu_session.h"
#include "tests/support/process_runner.h"
#include "tests/support/temporary_directory.h"

namespace tovu::test {

using Environment = std::vector<std::string>;  // NAME=VALUE

class DesktopUser {
public:
    // "" in *skip, or why there can be no such user.
    explicit DesktopUser(std::string* skip);
    ~DesktopUser();
    DesktopUser(const DesktopUser&) = delete;
    DesktopUser& operator=(const DesktopUser&) = delete;

    uid_t uid() const { return uid_; }
    gid_t gid() const { return gid_; }

    // The program as this user, with nothing of the test's environment but
    // what is given.
    ProcessOptions run(const Environment& environment, const std::string& program,
                       const std::vector<std::string>& arguments, const std::string& directory = "") const;
    // Makes the user the owner of a file or directory of the test's.
    void own(const std::string& path) const;
    // The user's processes, for a test that ends one of the desktop's.
    std::vector<pid_t> processes() const;
    // tovu, its compile helper beside it, where the user may run them
    // (copied when the build tree is closed to it, a root's home).
    std::string runnableTovu(const TemporaryDirectory& copies) const;
    // A copy of a program in copies, runnable by the user.
    std::string runnableCopy(const std::string& program, const TemporaryDirectory& copies) const;

private:
    void endProcesses() const;

    uid_t uid_ = 0;
    gid_t gid_ = 0;
    std::string made_;  // the user this object made, or ""
};

// Polls the condition until it holds or the timeout passes.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kPatience);

}  // namespace tovu::test
