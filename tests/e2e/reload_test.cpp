// F5 from anywhere: an edited, a broken and a missing main.fx.
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "tests/e2e/picture_checks.h"
#include "tests/e2e/shader_fixtures.h"
#include "tests/e2e/tovu_session.h"

namespace tovu::test {
namespace {

const char* const kLoaded = "Load Shader.";

Rgb flatPixel(int, int) { return {toByte(0.2), toByte(0.6), toByte(0.8)}; }
std::string flatFixture() { return flatShaders(0.2, 0.6, 0.8); }

bool showsGradient(const Screenshot& s) { return showsEverywhere(s, gradientPixel); }
bool showsFlat(const Screenshot& s) { return showsEverywhere(s, flatPixel); }

// Nothing drawn: the window keeps its black background for a while.
bool staysBlack(TovuSession& tovu) {
    for (int i = 0; i < 5; ++i) {
        if (!tovu.waitForPicture(isBlack, 0ms)) return false;
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

TEST(Reload, F5WhileAnotherWindowHasTheFocusLoadsTheEditedFile) {
    TovuSession tovu(gradientShaders());
    ASSERT_TRUE(tovu.waitForWindow()) << tovu.report("reload");
    ASSERT_TRUE(tovu.waitForPicture(showsGradient)) << tovu.report("reload");

    tovu.directory().writeFile("main.fx", flatFixture());
    tovu.desktop().focusOwnWindow();
    tovu.desktop().tapKey("F5");
    ASSERT_TRUE(tovu.waitForPicture(showsFlat)) << tovu.report("reload-edited");
    std::this_thread::sleep_for(300ms);
    // One tap is one reload, however long the frame that saw it.
    EXPECT_EQ(tovu.console(), "Load Shader.\nLoad Shader.\n");
}

// Long enough for a reload to be said, and for one more to come if the
// press were counted again.
constexpr auto kQuiet = 500ms;

int loadsAfterQuiet(TovuSession& tovu) {
    std::this_thread::sleep_for(kQuiet);
    return countLines(tovu.console(), kLoaded);
}

int clockRed(const Screenshot& shot) { return shot.at(640, 512).r; }

// Returns once the picture of the clock set has changed twice: the frame
// that shows the second change began after the frame shown at the call had
// been presented, and so read the keys after all that the desktop had done
// by then. A press counts at the first frame that finds its key down after
// one that found it up: a release and the next press that both fall between
// two frames' reads (a reload's frame is long on a loaded machine) count
// only within a quarter of a second of the last read that found the key up,
// as later they cannot be told from an auto-repeat; the taps here must not
// depend on how long the machine makes a frame.
bool waitForTheKeysToBeReadAgain(TovuSession& tovu) {
    if (!tovu.waitForPicture([](const Screenshot&) { return true; })) return false;
    for (int change = 0; change < 2; ++change) {
        const int shown = clockRed(tovu.lastShot());
        if (!tovu.waitForPicture([shown](const Screenshot& s) { return clockRed(s) != shown; })) return false;
    }
    return true;
}

// Each press is one reload, however many frames the key is down: ten taps as
// a hand makes them, then a hold through the server's auto-repeat (its delay
// is 660 ms).
TEST(Reload, EachPressOfF5IsOneReloadHoweverLongTheKeyIsDown) {
    TovuSession tovu(clockShaders());
    ASSERT_TRUE(tovu.waitForWindow()) << tovu.report("presses");
    ASSERT_TRUE(tovu.waitForConsoleLines(kLoaded, 1)) << tovu.report("presses");

    tovu.desktop().focusOwnWindow();
    for (int tap = 1; tap <= 10; ++tap) {
        tovu.desktop().pressFor("F5", 100ms);
        // A reload slowed by a busy machine must not swallow the next press.
        ASSERT_TRUE(tovu.waitForConsoleLines(kLoaded, 1 + tap)) << tovu.report("taps");
        ASSERT_TRUE(waitForTheKeysToBeReadAgain(tovu)) << tovu.report("taps");
    }
    EXPECT_EQ(loadsAfterQuiet(tovu), 11) << tovu.report("taps");

    tovu.desktop().pressFor("F5", 1000ms);
    ASSERT_TRUE(tovu.waitForConsoleLines(kLoaded, 12)) << tovu.report("held");
    EXPECT_EQ(loadsAfterQuiet(tovu), 12) << tovu.report("held");
    // The set loaded by the hold draws: the same red everywhere, the clock's.
    ASSERT_TRUE(waitForTheKeysToBeReadAgain(tovu)) << tovu.report("held");
    const int red = clockRed(tovu.lastShot());
    EXPECT_TRUE(showsEverywhere(
        tovu.lastShot(),
        [red](int, int) {
            return Rgb{red, 0, 0};
        },
        0))
        << tovu.report("held");
}

TEST(Reload, BrokenFileIsOneLineWithFileAndLineAndDrawsNothingUntilMended) {
    TovuSession tovu(brokenShaders());
    ASSERT_TRUE(tovu.waitForWindow()) << tovu.report("broken");
    ASSERT_TRUE(tovu.waitForConsole([](const std::string& t) { return t.find('\n') != std::string::npos; }))
        << tovu.report("broken");
    std::this_thread::sleep_for(200ms);

    // The compiler's text ends with its own line end, so an empty line may
    // follow; what counts is that there is one line of text.
    std::vector<std::string> lines = nonEmptyLines(tovu.console());
    ASSERT_EQ(lines.size(), 1u) << tovu.report("broken");
    // The form editors jump from: main.fx(line,column): error X3004: ...
    std::regex errorLine("Error : main\\.fx\\(" + std::to_string(kBrokenLine) + ",[0-9]+\\): error X[0-9]{4}: .*");
    EXPECT_TRUE(std::regex_match(lines[0], errorLine)) << lines[0];
    EXPECT_NE(lines[0].find(kBrokenName), std::string::npos) << lines[0];
    EXPECT_TRUE(staysBlack(tovu)) << tovu.report("broken");

    // A tap on the broken file says its error once more, once.
    tovu.desktop().focusOwnWindow();
    tovu.desktop().pressFor("F5", 100ms);
    ASSERT_TRUE(tovu.waitForConsoleLines(lines[0], 2)) << tovu.report("broken-tapped");
    std::this_thread::sleep_for(kQuiet);
    EXPECT_EQ(nonEmptyLines(tovu.console()), std::vector<std::string>(2, lines[0])) << tovu.report("broken-tapped");

    tovu.directory().writeFile("main.fx", gradientShaders());
    tovu.desktop().tapKey("F5");
    ASSERT_TRUE(tovu.waitForConsoleLines(kLoaded, 1)) << tovu.report("mended");
    EXPECT_TRUE(tovu.waitForPicture(showsGradient)) << tovu.report("mended");
    EXPECT_EQ(countLines(tovu.console(), lines[0]), 2);
}

TEST(Reload, MissingFileIsOneErrorLineAndF5LoadsItOnceItExists) {
    TovuSession tovu("");
    ASSERT_TRUE(tovu.waitForWindow()) << tovu.report("missing");
    ASSERT_TRUE(tovu.waitForConsole([](const std::string& t) { return t.find('\n') != std::string::npos; }))
        << tovu.report("missing");
    std::this_thread::sleep_for(200ms);

    std::vector<std::string> lines = nonEmptyLines(tovu.console());
    ASSERT_EQ(lines.size(), 1u) << tovu.report("missing");
    EXPECT_EQ(lines[0].rfind("Error : ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("main.fx"), std::string::npos) << lines[0];
    EXPECT_TRUE(staysBlack(tovu)) << tovu.report("missing");

    tovu.directory().writeFile("main.fx", gradientShaders());
    tovu.desktop().focusOwnWindow();
    tovu.desktop().tapKey("F5");
    ASSERT_TRUE(tovu.waitForConsoleLines(kLoaded, 1)) << tovu.report("missing-created");
    EXPECT_TRUE(tovu.waitForPicture(showsGradient)) << tovu.report("missing-created");
    EXPECT_EQ(nonEmptyLines(tovu.console()).size(), 2u) << tovu.report("missing-created");
}

}  // namespace
}  // namespace tovu::test
