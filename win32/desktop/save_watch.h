// A finished save of any of a few files, seen through inotify on their
// directories: editors save by writing in place, by renaming a temporary over
// the file, by deleting and creating it, or (Vim) by renaming the old file to
// a backup and writing a new one, and a watch on the file itself would lose
// track of it at the first rename. A save counts as soon as its writer has
// closed the file or renamed it into place, so that the reload starts at
// once; what follows within the settle time (an editor that writes in two
// steps, a save of several files) counts once more when the folder is quiet,
// if the files then read otherwise than when the save counted, or changed
// while the load that the save started read them: a load never ends on a
// file caught halfway.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Long enough to join the steps of one save (Vim's four, a delete and a
// create, several writes with a close between), short enough not to be felt.
constexpr std::chrono::milliseconds kSaveSettleTime{200};

class SaveWatch {
public:
    using Clock = std::chrono::steady_clock;

    explicit SaveWatch(std::chrono::milliseconds settleTime = kSaveSettleTime) : settleTime_(settleTime) {}
    ~SaveWatch() { stop(); }
    SaveWatch(const SaveWatch&) = delete;
    SaveWatch& operator=(const SaveWatch&) = delete;

    // False with *error when inotify cannot be had.
    bool start(std::string* error);
    void stop();
    bool running() const { return fd_ >= 0; }
    // Readable when inotify has events queued, for a poll that waits.
    int descriptor() const { return fd_; }

    // The files whose saves count, replacing the previous set. A symbolic
    // link counts for itself and for the file it names.
    void watchFiles(const std::vector<std::string>& paths);

    // Reads what inotify has queued without waiting; true once for each
    // finished save: at the first call after a close or a rename into place
    // when no watched file is open for writing, else at the first call a
    // settle time after its last event; and once more, a settle time after
    // the last of the changes that followed, where those may not have been
    // read.
    bool takeFinishedSave(Clock::time_point now = Clock::now());
    // To be told after each read of the watched files, by the load that a
    // save started or any other: a change seen by then may have been read
    // halfway, and the settle time after it counts the save once more.
    void noteFilesRead(Clock::time_point now = Clock::now());
    // When the last event of a watched file was read: right after
    // takeFinishedSave told of a save, when that save ended.
    Clock::time_point lastEventTime() const { return lastEvent_; }

private:
    struct Directory {
        std::string path;
        std::set<std::string> names;
    };
    // Each watched file's bytes, none for one that cannot be read whole.
    using Contents = std::map<std::string, std::optional<std::string>>;

    void readEvents(Clock::time_point now);
    void noteEvent(int wd, const std::string& name, unsigned mask, Clock::time_point now);
    bool quiet(Clock::time_point now) const;
    bool tell();
    bool takeFollowingChanges(Clock::time_point now);
    Contents contents() const;

    std::chrono::milliseconds settleTime_;
    int fd_ = -1;
    std::map<int, Directory> directories_;  // by watch descriptor
    // Names opened for writing and not yet closed, by watch descriptor.
    std::set<std::pair<int, std::string>> beingWritten_;
    bool saveFinished_ = false;     // a close after writing, a rename onto a name, or a creation
    bool closedOrRenamed_ = false;  // the last of those was a close or a rename
    Clock::time_point lastEvent_;
    // Since a save was told, until the folder is quiet again: the files as
    // they read then, whether anything but their attributes changed after,
    // and whether a read came after such a change.
    bool told_ = false;
    Contents toldContents_;
    bool changedSinceTold_ = false;
    bool readAfterChange_ = false;
};
