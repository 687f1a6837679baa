// GetAsyncKeyState is system-wide: keys pressed while another client's
// window has the focus read as held and as pressed since the last call.
#include <gtest/gtest.h>

#include "tests/gl/x11_test_window.h"
#include "tests/support/x_client.h"

namespace tovu::test {
namespace {

using std::chrono::milliseconds;

unsigned short keyState(int virtualKey) { return static_cast<unsigned short>(GetAsyncKeyState(virtualKey)); }

struct AsyncKeys : ::testing::Test {
    XClient desktop;
    TestWindow window{"async keys"};
    unsigned long x = 0;

    void SetUp() override {
        x = desktop.waitForWindow("async keys", milliseconds(3000));
        ASSERT_NE(x, 0u);
        window.waitFor(WM_SETFOCUS);
    }
};

TEST_F(AsyncKeys, F5WhileAnotherClientHasTheFocusReadsAsHeldAndPressed) {
    desktop.focusOwnWindow();
    window.waitFor(WM_KILLFOCUS);
    window.seen.clear();
    EXPECT_EQ(keyState(VK_F5), 0);

    desktop.pressKey("F5");
    EXPECT_EQ(keyState(VK_F5), 0x8001);
    EXPECT_EQ(keyState(VK_F5), 0x8000) << "the call took the pressed-since bit";
    desktop.releaseKey("F5");
    EXPECT_EQ(keyState(VK_F5), 0);

    desktop.tapKey("F5");
    EXPECT_EQ(keyState(VK_F6), 0) << "another key is untouched";
    EXPECT_EQ(keyState(VK_F5), 0x0001) << "pressed and released between two calls";
    EXPECT_EQ(keyState(VK_F5), 0);

    window.pumpUntil([] { return false; }, milliseconds(50));
    EXPECT_TRUE(window.only({WM_KEYDOWN, WM_KEYUP}).empty()) << "the keys went to the other window";
}

TEST_F(AsyncKeys, EitherSideAnswersForTheSideNeutralKey) {
    struct Case {
        const char* keysym;
        int neutral, pressedSide, otherSide;
    } cases[] = {
        {"Shift_R", VK_SHIFT, VK_RSHIFT, VK_LSHIFT},
        {"Shift_L", VK_SHIFT, VK_LSHIFT, VK_RSHIFT},
        {"Control_L", VK_CONTROL, VK_LCONTROL, VK_RCONTROL},
        {"Control_R", VK_CONTROL, VK_RCONTROL, VK_LCONTROL},
        {"Alt_L", VK_MENU, VK_LMENU, VK_RMENU},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keysym);
        desktop.pressKey(c.keysym);
        EXPECT_EQ(keyState(c.neutral), 0x8001);
        EXPECT_EQ(keyState(c.pressedSide), 0x8001);
        EXPECT_EQ(keyState(c.otherSide), 0);
        desktop.releaseKey(c.keysym);
        EXPECT_EQ(keyState(c.neutral), 0);
    }
}

// The polling reads the same connection as the message loop: what it
// passes over must still reach the window.
TEST_F(AsyncKeys, PollingTheKeysLosesNoWindowMessage) {
    window.refused.insert(WM_CLOSE);
    window.seen.clear();
    desktop.tapKey("a");
    desktop.requestClose(x);
    EXPECT_EQ(keyState('A'), 0x0001);
    window.waitFor(WM_CLOSE);
    SeenMessage key = window.waitFor(WM_KEYDOWN);
    EXPECT_EQ(key.wParam, WPARAM('A'));
}

TEST_F(AsyncKeys, KeysOutsideTheTableReadAsUp) {
    for (int virtualKey : {0, -1, 256, 1000, 0xFF}) {
        EXPECT_EQ(GetAsyncKeyState(virtualKey), 0) << virtualKey;
    }
}

}  // namespace
}  // namespace tovu::test
