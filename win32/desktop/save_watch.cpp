#include "win32/desktop/save_watch.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// NOTE: IN_OPEN and IN_ACCESS are left out: tovu's own reads of the files
// at a reload must not count as saves.
constexpr uint32_t kDirectoryEvents =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_MODIFY | IN_ATTRIB | IN_DELETE | IN_MOVED_FROM | IN_ONLYDIR;

constexpr std::chrono::seconds kQuietWriterTime{2};

// Far more than any shader a compile takes; a larger file reads as one that
// cannot be read.
constexpr off_t kMaxComparedBytes = 16 << 20;

struct DirectoryAndName {
    std::string directory;
    std::string name;
};

DirectoryAndName split(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// The file itself and, when the path goes through a symbolic link, the file
// it ends at: an editor saves the one it opened.
std::vector<DirectoryAndName> namesToWatch(const std::string& path) {
    std::vector<DirectoryAndName> names = {split(path)};
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved)) names.push_back(split(resolved));
    return names;
}

// The bytes of a regular file, none when it cannot be read whole.
std::optional<std::string> bytesOf(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> bytes;
    struct stat status;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= kMaxComparedBytes) {
        bytes.emplace();
        char buffer[65536];
        ssize_t got;
        while ((got = read(fd, buffer, sizeof buffer)) > 0) bytes->append(buffer, size_t(got));
        if (got < 0) bytes.reset();
    }
    close(fd);
    return bytes;
}

}  // namespace

bool SaveWatch::start(std::string* error) {
    if (fd_ >= 0) return true;
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        *error = std::string("cannot watch files: ") + std::strerror(errno);
        return false;
    }
    return true;
}

void SaveWatch::stop() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    directories_.clear();
    beingWritten_.clear();
    saveFinished_ = false;
    closedOrRenamed_ = false;
    told_ = false;
}

void SaveWatch::watchFiles(const std::vector<std::string>& paths) {
    if (fd_ < 0) return;
    std::map<int, Directory> watched;
    for (const std::string& path : paths) {
        for (const DirectoryAndName& entry : namesToWatch(path)) {
            // The kernel hands out one descriptor per directory, however it
            // is spelled, so two spellings share one entry.
            int wd = inotify_add_watch(fd_, entry.directory.c_str(), kDirectoryEvents);
            if (wd < 0) continue;
            Directory& directory = watched[wd];
            directory.path = entry.directory;
            directory.names.insert(entry.name);
        }
    }
    for (const auto& [wd, directory] : directories_) {
        if (!watched.count(wd)) inotify_rm_watch(fd_, wd);
    }
    directories_ = std::move(watched);
}

bool SaveWatch::takeFinishedSave(Clock::time_point now) {
    if (fd_ < 0) return false;
    readEvents(now);
    if (told_) return takeFollowingChanges(now);
    if (!saveFinished_) return false;
    // A file created by a link has no close to come, and one still open for
    // writing may be half of a save of several files: both wait until the
    // folder is quiet.
    bool finishedNow = closedOrRenamed_ && beingWritten_.empty();
    return (finishedNow || quiet(now)) && tell();
}

void SaveWatch::noteFilesRead(Clock::time_point now) {
    if (fd_ < 0) return;
    readEvents(now);
    if (told_ && changedSinceTold_) readAfterChange_ = true;
}

bool SaveWatch::quiet(Clock::time_point now) const {
    if (now - lastEvent_ < settleTime_) return false;
    // A file kept open by a writer that went quiet must not hold back every
    // later save.
    return beingWritten_.empty() || now - lastEvent_ >= kQuietWriterTime;
}

bool SaveWatch::tell() {
    beingWritten_.clear();
    saveFinished_ = false;
    closedOrRenamed_ = false;
    told_ = true;
    toldContents_ = contents();
    changedSinceTold_ = false;
    readAfterChange_ = false;
    return true;
}

// NOTE: changes that no read followed, to bytes that read as they did when
// the save was told, leave the load as it is: it read those bytes, since a
// change before its reads ended is seen by the read's noteFilesRead. Changes
// of attributes alone (Vim gives the new file the old one's mode) are no
// new bytes.
bool SaveWatch::takeFollowingChanges(Clock::time_point now) {
    if (!quiet(now)) return false;
    told_ = false;
    // Only removals and attributes followed: nothing new to load (a file
    // that is gone is no save).
    bool written = saveFinished_ || !beingWritten_.empty();
    saveFinished_ = false;
    closedOrRenamed_ = false;
    if (!written) return false;
    if (!readAfterChange_ && contents() == toldContents_) return false;
    return tell();
}

SaveWatch::Contents SaveWatch::contents() const {
    Contents contents;
    for (const auto& [wd, directory] : directories_)
        for (const std::string& name : directory.names) {
            std::string path = directory.path + "/" + name;
            contents[path] = bytesOf(path);
        }
    return contents;
}

void SaveWatch::readEvents(Clock::time_point now) {
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        ssize_t got = read(fd_, buffer, sizeof buffer);
        if (got <= 0) return;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            std::string name = event->len ? event->name : "";
            noteEvent(event->wd, name, event->mask, now);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

void SaveWatch::noteEvent(int wd, const std::string& name, unsigned mask, Clock::time_point now) {
    if (mask & IN_Q_OVERFLOW) {
        // Events were lost: whatever they were, take them as a save, and as
        // changes that a load may have read halfway.
        beingWritten_.clear();
        saveFinished_ = true;
        changedSinceTold_ = readAfterChange_ = true;
        lastEvent_ = now;
        return;
    }
    if (mask & IN_IGNORED) {
        directories_.erase(wd);
        return;
    }
    auto directory = directories_.find(wd);
    if (directory == directories_.end() || !directory->second.names.count(name)) return;
    lastEvent_ = now;
    if (mask & ~IN_ATTRIB) changedSinceTold_ = true;
    std::pair<int, std::string> key(wd, name);
    if (mask & IN_MODIFY) {
        beingWritten_.insert(key);
    } else if (mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) {
        beingWritten_.erase(key);
        saveFinished_ = true;
        closedOrRenamed_ = true;
    } else if (mask & IN_CREATE) {
        // A file created to be written is finished by its close; one made
        // by a link has nothing else to come.
        saveFinished_ = true;
        closedOrRenamed_ = false;
    } else if (mask & (IN_DELETE | IN_MOVED_FROM)) {
        // The name is gone; what comes under it next is a new file.
        beingWritten_.erase(key);
    }
}
