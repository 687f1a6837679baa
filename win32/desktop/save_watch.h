// A finished save of any of a few files, seen through inotify on their
// directories: editors save by writing in place, by renaming a temporary over
// the file, by deleting and creating it, or (Vim) by renaming the old file to
// a backup and writing a new one, and a watch on the file itself would lose
// track of it at the first rename. Every way counts once, after the writer
// has closed the file and the directory has been quiet for the settle time.
#pragma once

#include <chrono>
#include <map>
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
    // finished save, at the first call a settle time after its last event.
    bool takeFinishedSave(Clock::time_point now = Clock::now());
    // When the last event of a watched file was read: right after
    // takeFinishedSave told of a save, when that save ended.
    Clock::time_point lastEventTime() const { return lastEvent_; }

private:
    struct Directory {
        std::string path;
        std::set<std::string> names;
    };
    void readEvents(Clock::time_point now);
    void noteEvent(int wd, const std::string& name, unsigned mask, Clock::time_point now);

    std::chrono::milliseconds settleTime_;
    int fd_ = -1;
    std::map<int, Directory> directories_;  // by watch descriptor
    // Names opened for writing and not yet closed, by watch descriptor.
    std::set<std::pair<int, std::string>> beingWritten_;
    bool saveFinished_ = false;  // a close after writing, or a rename onto a name
    Clock::time_point lastEvent_;
};
