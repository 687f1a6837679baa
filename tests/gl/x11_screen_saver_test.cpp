// The screen saver is held off while the window exists; the window is told
// when it would have started, and the default handling starts it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include "tests/gl/x11_test_window.h"
#include "tests/support/x_client.h"

namespace tovu::test {
namespace {

using std::chrono::milliseconds;

struct ScreenSaver : ::testing::Test {
    XClient desktop;

    void SetUp() override {
        // A one-second timeout, and a fresh idle spell from now.
        XSetScreenSaver(desktop.display(), 1, 0, DefaultBlanking, DefaultExposures);
        XForceScreenSaver(desktop.display(), ScreenSaverReset);
        desktop.tapKey("Shift_L");
    }

    bool saverOn() {
        XScreenSaverInfo info = {};
        XScreenSaverQueryInfo(desktop.display(), DefaultRootWindow(desktop.display()), &info);
        return info.state == ScreenSaverOn;
    }
};

TEST_F(ScreenSaver, TimeoutSendsScreenSaveAndTheDefaultStartsTheSaver) {
    TestWindow window("saver started");
    SeenMessage command = window.waitFor(WM_SYSCOMMAND, SC_SCREENSAVE, milliseconds(4000));
    EXPECT_EQ(command.lParam, 0);
    EXPECT_TRUE(eventually([&] { return saverOn(); }, milliseconds(1000)));
}

TEST_F(ScreenSaver, RefusedCommandKeepsTheSaverOffUntilTheWindowIsGone) {
    auto window = std::make_unique<TestWindow>("saver refused");
    window->refused.insert(WM_SYSCOMMAND);
    window->waitFor(WM_SYSCOMMAND, SC_SCREENSAVE, milliseconds(4000));
    window->pumpUntil([] { return false; }, milliseconds(1500));
    EXPECT_FALSE(saverOn()) << "suspended while the window exists";
    EXPECT_EQ(window->only({WM_SYSCOMMAND}).size(), 1u) << "once per idle spell";

    window.reset();
    EXPECT_TRUE(eventually([&] { return saverOn(); }, milliseconds(3000))) << "the suspension ends with the window";
}

}  // namespace
}  // namespace tovu::test
