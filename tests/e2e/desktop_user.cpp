#include "tests/e2e/desktop_user.h"

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/e2e/tovu_session.h"

namespace tovu::test {

namespace fs = std::filesystem;

namespace {

const char kUserPrefix[] = "tovu-desktop-";

bool runToEnd(const std::string& program, const std::vector<std::string>& arguments) {
    ProcessRunner runner({program, arguments, "", {}, {}});
    std::optional<ExitStatus> status = runner.waitForExit(kPatience);
    return status && status->exited && status->code == 0;
}

// Users a test made and could not remove (it was killed): their process
// ids, in their names, have ended.
void removeLeftUsers() {
    std::vector<std::string> left;
    setpwent();
    while (const passwd* entry = getpwent()) {
        std::string name = entry->pw_name;
        if (name.rfind(kUserPrefix, 0) != 0) continue;
        pid_t pid = static_cast<pid_t>(std::atol(name.c_str() + sizeof kUserPrefix - 1));
        if (pid > 0 && kill(pid, 0) != 0 && errno == ESRCH) left.push_back(name);
    }
    endpwent();
    for (const std::string& name : left) runToEnd("/usr/sbin/userdel", {name});
}

uid_t realUidOf(const std::string& statusPath) {
    std::ifstream status(statusPath);
    std::string key;
    while (status >> key) {
        if (key == "Uid:") {
            long uid = -1;
            status >> uid;
            return static_cast<uid_t>(uid);
        }
        status.ignore(4096, '\n');
    }
    return static_cast<uid_t>(-1);
}

}  // namespace

DesktopUser::DesktopUser(std::string* skip) {
    if (geteuid() != 0) {
        uid_ = geteuid();
        gid_ = getegid();
        return;
    }
    removeLeftUsers();
    std::string name = kUserPrefix + std::to_string(getpid());
    if (!runToEnd("/usr/sbin/useradd", {"--system", "--no-create-home", "--shell", "/usr/sbin/nologin", name})) {
        *skip = "running as root, and no unprivileged user '" + name + "' could be made for the desktop";
        return;
    }
    const passwd* entry = getpwnam(name.c_str());
    if (!entry) {
        *skip = "the user '" + name + "' was made but cannot be found";
        return;
    }
    made_ = name;
    uid_ = entry->pw_uid;
    gid_ = entry->pw_gid;
}

DesktopUser::~DesktopUser() {
    if (made_.empty()) return;
    endProcesses();
    runToEnd("/usr/sbin/userdel", {made_});
}

std::vector<pid_t> DesktopUser::processes() const {
    std::vector<pid_t> found;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator("/proc", ignored)) {
        std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        if (realUidOf(entry.path().string() + "/status") == uid_) found.push_back(std::stoi(name));
    }
    return found;
}

// What the desktop left: services the session bus started may outlive it
// for a moment. The user is this test's own, so every process of it is too.
void DesktopUser::endProcesses() const {
    for (int round = 0; round < 50; ++round) {
        std::vector<pid_t> left = processes();
        if (left.empty()) return;
        for (pid_t pid : left) kill(pid, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

ProcessOptions DesktopUser::run(const Environment& environment, const std::string& program,
                                const std::vector<std::string>& arguments, const std::string& directory) const {
    ProcessOptions options;
    options.workingDirectory = directory;
    if (!made_.empty()) {
        options.program = "/usr/bin/setpriv";
        options.arguments = {"--reuid=" + std::to_string(uid_),
                             "--regid=" + std::to_string(gid_),
                             "--clear-groups",
                             "--",
                             "/usr/bin/env",
                             "-i"};
    } else {
        options.program = "/usr/bin/env";
        options.arguments = {"-i"};
    }
    options.arguments.insert(options.arguments.end(), environment.begin(), environment.end());
    options.arguments.push_back(program);
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    return options;
}

void DesktopUser::own(const std::string& path) const {
    if (made_.empty()) return;
    if (chown(path.c_str(), uid_, gid_) != 0)
        throw std::runtime_error("cannot hand " + path + " to the desktop's user");
}

namespace {

void openToAll(const fs::path& path) {
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
}

}  // namespace

std::string DesktopUser::runnableCopy(const std::string& program, const TemporaryDirectory& copies) const {
    fs::path root = copies.path();
    openToAll(root);
    fs::path copy = root / fs::path(program).filename();
    // NOTE: a copy carries no file capability, which a container may be
    // unable to grant (Debian's kwin_wayland has cap_sys_resource).
    fs::copy_file(program, copy, fs::copy_options::overwrite_existing);
    openToAll(copy);
    return copy.string();
}

std::string DesktopUser::runnableTovu(const TemporaryDirectory& copies) const {
    fs::path tovu = tovuBinary();
    if (made_.empty()) return tovu.string();
    ProcessRunner probe(run({}, "/usr/bin/test", {"-x", tovu.string()}));
    std::optional<ExitStatus> status = probe.waitForExit(kPatience);
    if (status && status->exited && status->code == 0) return tovu.string();
    fs::path worker = tovu.parent_path().parent_path() / "libexec" / "tovu" / "tovu-compile-worker";
    fs::path root = fs::path(copies.path()) / "tovu";
    fs::create_directories(root / "bin");
    fs::create_directories(root / "libexec" / "tovu");
    fs::copy_file(tovu, root / "bin" / "tovu");
    fs::copy_file(worker, root / "libexec" / "tovu" / "tovu-compile-worker");
    for (const fs::path& p : {fs::path(copies.path()), root, root / "bin", root / "libexec", root / "libexec" / "tovu"})
        openToAll(p);
    return (root / "bin" / "tovu").string();
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

}  // namespace tovu::test
