// GetAsyncKeyState is system-wide: keys pressed while another client's
// window has the focus, or while it grabs the keyboard, read as held and as
// pressed since the last call. The frame asks for two keys every time, so a
// call never waits for the server: it answers from what has arrived.
#include <gtest/gtest.h>
// After gtest, whose names Xlib's macros (None, Bool) would spoil.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/gl/x11_test_window.h"
#include "tests/support/private_x_server.h"
#include "tests/support/x_client.h"
#include "win32/x11/held_keys.h"
#include "win32/x11/x11_connection.h"

namespace tovu::test {
namespace {

using std::chrono::milliseconds;

// The calls answer from what has reached the layer's connection; the test
// makes sure the events its injected keys caused have, with a round trip of
// its own on that connection.
void letTheEventsArrive() {
    if (X11Connection* c = currentX11Connection()) XSync(c->display, False);
}

unsigned short keyState(int virtualKey) {
    letTheEventsArrive();
    return static_cast<unsigned short>(GetAsyncKeyState(virtualKey));
}

// What the layer hears of the keys, chosen on its own connection: the way
// to see a key change the server sends no raw event for.
void selectRawKeyEvents(bool presses, bool releases) {
    X11Connection* c = currentX11Connection();
    ASSERT_NE(c, nullptr);
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    if (presses) XISetMask(bits, XI_RawKeyPress);
    if (releases) XISetMask(bits, XI_RawKeyRelease);
    XIEventMask mask = {XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(c->display, c->root, &mask, 1);
    XSync(c->display, False);
}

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

// An editor's menu, a screen locker, a drag: while another client holds the
// keyboard, the keys still count.
TEST_F(AsyncKeys, KeysPressedWhileAnotherClientGrabsTheKeyboardCount) {
    unsigned long editor = desktop.focusOwnWindow();
    ASSERT_TRUE(eventually(
        [&] {
            return XGrabKeyboard(desktop.display(), editor, False, GrabModeAsync, GrabModeAsync, CurrentTime) ==
                   GrabSuccess;
        },
        milliseconds(5000)));
    desktop.pressKey("F5");
    EXPECT_EQ(keyState(VK_F5), 0x8001);
    desktop.releaseKey("F5");
    EXPECT_EQ(keyState(VK_F5), 0);
    XUngrabKeyboard(desktop.display(), CurrentTime);
    XSync(desktop.display(), False);
}

TEST_F(AsyncKeys, KeyHeldThroughTheServersAutoRepeatStaysHeldUntilReleased) {
    desktop.pressKey("F6");
    EXPECT_EQ(keyState(VK_F6), 0x8001);
    // Past the server's repeat delay (660 ms by default).
    for (int k = 0; k < 12; ++k) {
        std::this_thread::sleep_for(milliseconds(100));
        EXPECT_EQ(keyState(VK_F6) & 0x8000, 0x8000) << k;
    }
    desktop.releaseKey("F6");
    EXPECT_EQ(keyState(VK_F6), 0);
}

// XWayland presses and releases the keys held as its windows gain and lose
// the keyboard focus without a raw event; the layer's check of the keymap
// puts the state right soon after.
TEST_F(AsyncKeys, AKeyChangeWithoutARawEventIsReadFromTheKeymapSoonAfter) {
    desktop.pressKey("F5");
    EXPECT_EQ(keyState(VK_F5), 0x8001);
    selectRawKeyEvents(true, false);
    desktop.releaseKey("F5");
    EXPECT_TRUE(eventually([] { return keyState(VK_F5) == 0; }, milliseconds(10000))) << "a release no raw event told";

    selectRawKeyEvents(false, true);
    desktop.pressKey("F5");
    EXPECT_TRUE(eventually([] { return keyState(VK_F5) == 0x8000; }, milliseconds(10000)))
        << "a press no raw event told";
    selectRawKeyEvents(true, true);
    desktop.releaseKey("F5");
    EXPECT_EQ(keyState(VK_F5), 0);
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

TEST(AsyncKeysAtStart, AKeyDownBeforeTheFirstWindowReadsAsHeld) {
    XClient desktop;
    desktop.pressKey("F6");
    TestWindow window("async keys at start");
    EXPECT_EQ(keyState(VK_F6) & 0x8000, 0x8000);
    desktop.releaseKey("F6");
    EXPECT_EQ(keyState(VK_F6), 0);
}

// With the server stopped, the frame's two key reads (and many more) end at
// once, and tell what had arrived before it stopped. Only a key that reads
// as held is asked of the server, so none is held here.
TEST(AsyncKeysWithTheServerStopped, TheKeysAreReadWithoutWaitingForTheServer) {
    PrivateXServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    setenv("DISPLAY", server.display().c_str(), 1);
    XClient desktop;
    TestWindow window("stopped server");
    ASSERT_NE(window.handle(), nullptr);
    desktop.tapKey("F5");
    letTheEventsArrive();

    server.suspend();
    std::atomic<bool> done{false};
    SHORT first = 0, second = 0, other = 0;
    std::thread frames([&] {
        first = GetAsyncKeyState(VK_F5);
        second = GetAsyncKeyState(VK_F5);
        other = GetAsyncKeyState(VK_F6);
        for (int frame = 0; frame < 1000; ++frame) {
            GetAsyncKeyState(VK_F5);
            GetAsyncKeyState(VK_F6);
        }
        done = true;
    });
    bool doneWhileStopped = eventually([&] { return done.load(); }, milliseconds(10000));
    server.resume();
    frames.join();
    EXPECT_TRUE(doneWhileStopped) << "a key read waited for the stopped server";
    EXPECT_EQ(static_cast<unsigned short>(first), 0x0001);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(other, 0);

    desktop.pressKey("F5");
    EXPECT_EQ(keyState(VK_F5), 0x8001) << "once the server runs again";
    desktop.releaseKey("F5");
    EXPECT_EQ(keyState(VK_F5), 0);
}

// The two sources reach the client in no fixed order; the one the server
// produced later holds. A raw event of serial N came after request N.
TEST(HeldKeys, TheLaterOfRawEventAndKeymapHolds) {
    constexpr unsigned kKey = 71;
    struct Step {
        bool keymap;  // else a raw event
        bool down;
        uint64_t serial;  // the snapshot's request, the raw event's serial
    };
    struct Case {
        const char* what;
        std::vector<Step> read;  // in the order they are read
        bool down;
    } cases[] = {
        {"press after the snapshot's request", {{true, false, 10}, {false, true, 10}}, true},
        {"press read after a snapshot it came before", {{true, false, 10}, {false, true, 9}}, false},
        {"snapshot read after a press it came after", {{false, true, 9}, {true, false, 10}}, false},
        {"snapshot read after a release that followed it", {{false, false, 12}, {true, true, 11}}, false},
        {"press and release of one serial", {{false, true, 5}, {false, false, 5}}, false},
        {"a newer snapshot", {{true, true, 20}, {true, false, 21}}, false},
        {"serials past 2^32", {{true, false, 0xFFFFFFF0u}, {false, true, 0x100000002u}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeldKeys held;
        for (const Step& step : c.read) {
            if (step.keymap) {
                unsigned char keymap[32] = {};
                if (step.down) keymap[kKey / 8] |= 1 << (kKey % 8);
                held.noteKeymap(keymap, step.serial);
            } else {
                held.noteRawKey(kKey, step.down, step.serial);
            }
        }
        EXPECT_EQ(held.isDown(kKey), c.down);
        EXPECT_FALSE(held.isDown(kKey + 1));
    }
}

}  // namespace
}  // namespace tovu::test
