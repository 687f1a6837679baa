#include "gfx/d3dx/compiles_on_save.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "win32/desktop/save_watch.h"

namespace {

// NOTE: never destroyed: its thread runs until the process ends, when
// stopWatching ends it first.
struct SaveCompiles {
    std::mutex mutex;
    std::vector<std::string> files;
    bool filesChanged = false;
    bool stopping = false;
    std::function<void()> onSave;
    int wake = -1;  // an eventfd: new files, or the end
    std::thread thread;
};

SaveCompiles& saveCompiles() {
    static SaveCompiles* compiles = new SaveCompiles();
    return *compiles;
}

// True while the watch should go on; takes new files to watch first.
bool takeChanges(SaveCompiles& compiles, SaveWatch* watch) {
    uint64_t count = 0;
    ssize_t ignored = read(compiles.wake, &count, sizeof count);
    (void)ignored;
    std::lock_guard<std::mutex> lock(compiles.mutex);
    if (compiles.filesChanged) watch->watchFiles(compiles.files);
    compiles.filesChanged = false;
    return !compiles.stopping;
}

void watchForSaves(SaveCompiles* compiles) {
    // A save is seen as soon as it is finished; the compiles that it starts
    // are thrown away if a later step of the same save changes the file.
    SaveWatch watch(std::chrono::milliseconds(0));
    std::string why;
    if (!watch.start(&why)) return;
    for (;;) {
        pollfd ready[2] = {{compiles->wake, POLLIN, 0}, {watch.descriptor(), POLLIN, 0}};
        // A writer that keeps a file open holds the save back: look again
        // now and then until it is done.
        if (poll(ready, 2, 500) < 0) continue;
        if (ready[0].revents && !takeChanges(*compiles, &watch)) return;
        if (!watch.takeFinishedSave()) continue;
        std::function<void()> onSave;
        {
            std::lock_guard<std::mutex> lock(compiles->mutex);
            onSave = compiles->onSave;
        }
        onSave();
    }
}

void wakeWatch(SaveCompiles& compiles) {
    uint64_t one = 1;
    ssize_t ignored = write(compiles.wake, &one, sizeof one);
    (void)ignored;
}

void stopWatching() {
    SaveCompiles& compiles = saveCompiles();
    {
        std::lock_guard<std::mutex> lock(compiles.mutex);
        compiles.stopping = true;
    }
    wakeWatch(compiles);
    compiles.thread.join();
}

}  // namespace

void startCompilesOnSave(const std::vector<std::string>& files, std::function<void()> onSave) {
    SaveCompiles& compiles = saveCompiles();
    std::lock_guard<std::mutex> lock(compiles.mutex);
    if (compiles.stopping) return;
    if (compiles.files != files) {
        compiles.files = files;
        compiles.filesChanged = true;
    }
    compiles.onSave = std::move(onSave);
    if (compiles.wake < 0) {
        compiles.wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (compiles.wake < 0) return;
        compiles.thread = std::thread(watchForSaves, &compiles);
        std::atexit(stopWatching);
    }
    if (compiles.filesChanged) wakeWatch(compiles);
}
