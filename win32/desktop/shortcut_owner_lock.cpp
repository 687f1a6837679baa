#include "win32/desktop/shortcut_owner_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

std::string shortcutOwnerLockPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime) return "";
    return std::string(runtime) + "/tovu-shortcuts.lock";
}

bool ShortcutOwnerLock::tryTake() {
    if (held_) return true;
    std::string path = shortcutOwnerLockPath();
    if (path.empty()) return held_ = true;
    if (fd_ < 0) fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // NOTE: a runtime directory we cannot write to is not shared with
    // another instance of ours either.
    if (fd_ < 0) return held_ = true;
    held_ = flock(fd_, LOCK_EX | LOCK_NB) == 0;
    return held_;
}

void ShortcutOwnerLock::release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    held_ = false;
}
