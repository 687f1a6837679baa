// The save watch behind F5 on Wayland desktops without global shortcuts:
// every way editors save counts once, as soon as the writer is done, and
// what follows within the settle time counts once more where the load may
// not have read it. Time is given to the watch, so nothing here depends on
// how fast the machine is; the kernel queues inotify's events while the
// file calls run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/support/editor_saves.h"
#include "tests/support/temporary_directory.h"
#include "win32/desktop/save_watch.h"

namespace tovu::test {
namespace {

using Clock = SaveWatch::Clock;
using std::chrono::milliseconds;

constexpr milliseconds kSettle{200};

const std::string kNewText = "float4 ps_main() : COLOR { return 1; }\n";

struct SaveWatchTest : ::testing::Test {
    TemporaryDirectory directory;
    SaveWatch watch{kSettle};

    void SetUp() override {
        writeInPieces(directory.pathOf("main.fx"), "old\n");
        std::string error;
        ASSERT_TRUE(watch.start(&error)) << error;
        watch.watchFiles({directory.pathOf("main.fx")});
    }

    // How many finished saves the watch reports from now until well past
    // the settle time, polled as the frames would.
    int savesSeenFrom(Clock::time_point start) {
        int saves = 0;
        for (milliseconds t{0}; t <= 4 * kSettle; t += milliseconds(10)) {
            saves += watch.takeFinishedSave(start + t);
        }
        return saves;
    }
};

TEST_F(SaveWatchTest, EachWayEditorsSaveIsOneSaveAtOnce) {
    Clock::time_point now = Clock::now();
    for (const EditorSave& editor : editorSaves()) {
        SCOPED_TRACE(editor.name);
        editor.save(directory.pathOf("main.fx"), kNewText);
        EXPECT_TRUE(watch.takeFinishedSave(now));
        EXPECT_EQ(savesSeenFrom(now), 0) << "counted twice";
        now += 10 * kSettle;
    }
}

TEST_F(SaveWatchTest, AWriterThatKeepsTheFileOpenHoldsTheRestOfItsSaveBack) {
    // A first part written and closed, then the file opened again for the
    // rest and kept open past the settle time.
    Clock::time_point start = Clock::now();
    writeInPieces(directory.pathOf("main.fx"), kNewText.substr(0, 10));
    EXPECT_TRUE(watch.takeFinishedSave(start)) << "the first part was closed";
    int fd = open(directory.pathOf("main.fx").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "a", 1), 1);
    EXPECT_FALSE(watch.takeFinishedSave(start + milliseconds(5)));
    EXPECT_FALSE(watch.takeFinishedSave(start + 3 * kSettle)) << "the file is still being written";
    ASSERT_EQ(write(fd, "b", 1), 1);
    close(fd);
    Clock::time_point closed = start + 3 * kSettle + milliseconds(5);
    EXPECT_FALSE(watch.takeFinishedSave(closed));
    EXPECT_FALSE(watch.takeFinishedSave(closed + kSettle / 2));
    EXPECT_TRUE(watch.takeFinishedSave(closed + kSettle)) << "the rest, once the folder is quiet";
    EXPECT_EQ(savesSeenFrom(closed + kSettle), 0);

    // Open for writing while another file is closed: a save of both.
    TemporaryDirectory includes;
    writeInPieces(includes.pathOf("noise.fxh"), "old\n");
    watch.watchFiles({directory.pathOf("main.fx"), includes.pathOf("noise.fxh")});
    Clock::time_point both = closed + 10 * kSettle;
    fd = open(includes.pathOf("noise.fxh").c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "a", 1), 1);
    writeInPieces(directory.pathOf("main.fx"), kNewText);
    EXPECT_FALSE(watch.takeFinishedSave(both)) << "the include is still being written";
    close(fd);
    EXPECT_TRUE(watch.takeFinishedSave(both + milliseconds(5)));
    EXPECT_EQ(savesSeenFrom(both + milliseconds(5)), 0);
}

// After a save is told, its load reads the files; what changes them within
// the settle time counts once more where the load may have read something
// else than what the files hold once the folder is quiet: bytes that differ
// from those at the save, or any change before a read ended.
TEST_F(SaveWatchTest, ChangesRightAfterASaveCountOnceMoreWhereTheLoadMayNotHaveReadThem) {
    const std::string path = directory.pathOf("main.fx");
    const struct {
        const char* what;
        void (*change)(const std::string& path);
        bool readAfterTheChange;  // a read of the load ended after the change
        bool countsAgain;
    } cases[] = {
        {"the rest of a save in two steps", [](const std::string& p) { writeInPieces(p, "rest\n", true); }, false,
         true},
        {"the same bytes again, after the load's reads", [](const std::string& p) { writeInPieces(p, kNewText); },
         false, false},
        {"the same bytes again, before a read of the load ended",
         [](const std::string& p) { writeInPieces(p, kNewText); }, true, true},
        {"other bytes, then the same again",
         [](const std::string& p) {
             writeInPieces(p, "half");
             writeInPieces(p, kNewText);
         },
         false, false},
        {"only the mode", [](const std::string& p) { ASSERT_EQ(chmod(p.c_str(), 0600), 0); }, true, false},
        {"deleted", [](const std::string& p) { ASSERT_EQ(unlink(p.c_str()), 0); }, true, false},
    };
    Clock::time_point now = Clock::now();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeInPieces(path, kNewText);
        ASSERT_TRUE(watch.takeFinishedSave(now));
        if (!c.readAfterTheChange) watch.noteFilesRead(now + milliseconds(1));
        c.change(path);
        if (c.readAfterTheChange) watch.noteFilesRead(now + milliseconds(1));
        EXPECT_EQ(savesSeenFrom(now + milliseconds(2)), c.countsAgain ? 1 : 0);
        now += 10 * kSettle;
    }
}

TEST_F(SaveWatchTest, OtherFilesOfTheDirectoryAndADeleteAloneAreNoSave) {
    Clock::time_point start = Clock::now();
    writeInPieces(directory.pathOf("notes.txt"), "x");
    writeInPieces(directory.pathOf("main.fx.bak"), "x");
    EXPECT_EQ(savesSeenFrom(start), 0);

    ASSERT_EQ(unlink(directory.pathOf("main.fx").c_str()), 0);
    EXPECT_EQ(savesSeenFrom(start + 10 * kSettle), 0) << "a file that is gone is no save";
    writeInPieces(directory.pathOf("main.fx"), kNewText);
    EXPECT_EQ(savesSeenFrom(start + 20 * kSettle), 1) << "created again, it is";
}

TEST_F(SaveWatchTest, IncludesElsewhereCountAndTheLastSetOfFilesIsTheOneWatched) {
    TemporaryDirectory includes;
    writeInPieces(includes.pathOf("noise.fxh"), "old\n");
    watch.watchFiles({directory.pathOf("main.fx"), includes.pathOf("noise.fxh")});
    Clock::time_point start = Clock::now();
    writeInPieces(includes.pathOf("noise.fxh"), kNewText);
    EXPECT_EQ(savesSeenFrom(start), 1);

    // A save of main.fx and its include together, as "save all" does.
    writeInPieces(directory.pathOf("main.fx"), kNewText);
    writeInPieces(includes.pathOf("noise.fxh"), kNewText);
    EXPECT_EQ(savesSeenFrom(start + 10 * kSettle), 1);

    watch.watchFiles({directory.pathOf("main.fx")});
    writeInPieces(includes.pathOf("noise.fxh"), "no longer included\n");
    EXPECT_EQ(savesSeenFrom(start + 20 * kSettle), 0);
}

TEST_F(SaveWatchTest, ASymbolicLinkCountsForTheFileItNames) {
    TemporaryDirectory elsewhere;
    writeInPieces(elsewhere.pathOf("real.fx"), "old\n");
    ASSERT_EQ(unlink(directory.pathOf("main.fx").c_str()), 0);
    ASSERT_EQ(symlink(elsewhere.pathOf("real.fx").c_str(), directory.pathOf("main.fx").c_str()), 0);
    watch.watchFiles({directory.pathOf("main.fx")});
    Clock::time_point start = Clock::now();
    savesSeenFrom(start);  // the link's creation

    writeInPieces(elsewhere.pathOf("real.fx"), kNewText);
    EXPECT_EQ(savesSeenFrom(start + 10 * kSettle), 1);
}

}  // namespace
}  // namespace tovu::test
