// Which of the user's running tovu instances asks the desktop for F5 and F6.
// The desktop keeps the shortcuts of one program under one name, so two
// instances asking for them share one binding, and the first to end takes it
// from the other without a word; the one that holds this lock asks, the
// others wait for it (a lock file in XDG_RUNTIME_DIR, held with flock, so
// that it is free again however its holder ends).
#pragma once

#include <string>

class ShortcutOwnerLock {
public:
    ShortcutOwnerLock() = default;
    ~ShortcutOwnerLock() { release(); }
    ShortcutOwnerLock(const ShortcutOwnerLock&) = delete;
    ShortcutOwnerLock& operator=(const ShortcutOwnerLock&) = delete;

    // True once the lock is this process's; never waits. Without a runtime
    // directory there is no one to share with: the lock is taken.
    bool tryTake();
    bool held() const { return held_; }
    void release();

private:
    int fd_ = -1;
    bool held_ = false;
};

// The lock file: $XDG_RUNTIME_DIR/tovu-shortcuts.lock, or "" without
// XDG_RUNTIME_DIR.
std::string shortcutOwnerLockPath();
