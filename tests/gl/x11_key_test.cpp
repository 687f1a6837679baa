// Keys pressed through XTest arrive as Win32 key messages with the virtual
// key, scan code and state bits Windows gives them.
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include "tests/gl/x11_test_window.h"
#include "tests/support/x_client.h"

namespace tovu::test {
namespace {

using std::chrono::milliseconds;

const std::set<UINT> kKeyMessages = {WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN, WM_SYSKEYUP};

constexpr DWORD kPreviousState = 1u << 30;
constexpr DWORD kReleased = 1u << 31;
constexpr DWORD kAltContext = 1u << 29;
constexpr DWORD kExtended = 1u << 24;

DWORD bits(LPARAM lParam) { return static_cast<DWORD>(lParam); }

struct Keys : ::testing::Test {
    XClient desktop;
    TestWindow window{"keys"};

    void SetUp() override {
        ASSERT_NE(desktop.waitForWindow("keys", milliseconds(3000)), 0u);
        window.waitFor(WM_SETFOCUS);
        window.seen.clear();
    }

    // The key messages of everything pressed so far, once the marker key
    // (a Pause tap) has come through behind them.
    std::vector<SeenMessage> keyMessages() {
        desktop.tapKey("Pause");
        window.waitFor(WM_KEYUP, VK_PAUSE);
        auto keys = window.only(kKeyMessages);
        keys.resize(keys.size() - 2);
        return keys;
    }
};

// Scan codes are set-1 codes; the keys that set 1 reaches with an E0
// prefix carry the extended bit instead.
TEST_F(Keys, EachKeyArrivesWithItsVirtualKeyAndScanCode) {
    struct Case {
        const char* keysym;
        int virtualKey;
        DWORD scanCode;
        bool extended;
    } cases[] = {
        {"a", 'A', 0x1E, false},
        {"z", 'Z', 0x2C, false},
        {"0", '0', 0x0B, false},
        {"5", '5', 0x06, false},
        {"F1", VK_F1, 0x3B, false},
        {"F5", VK_F5, 0x3F, false},
        {"F6", VK_F6, 0x40, false},
        {"F12", VK_F12, 0x58, false},
        {"Escape", VK_ESCAPE, 0x01, false},
        {"Return", VK_RETURN, 0x1C, false},
        {"space", VK_SPACE, 0x39, false},
        {"Tab", VK_TAB, 0x0F, false},
        {"Up", VK_UP, 0x48, true},
        {"Down", VK_DOWN, 0x50, true},
        {"Left", VK_LEFT, 0x4B, true},
        {"Right", VK_RIGHT, 0x4D, true},
        {"Home", VK_HOME, 0x47, true},
        {"Delete", VK_DELETE, 0x53, true},
        {"KP_Enter", VK_RETURN, 0x1C, true},
        {"Shift_L", VK_SHIFT, 0x2A, false},
        {"Shift_R", VK_SHIFT, 0x36, false},
        {"Control_L", VK_CONTROL, 0x1D, false},
        {"Control_R", VK_CONTROL, 0x1D, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keysym);
        window.seen.clear();
        desktop.tapKey(c.keysym);
        auto keys = keyMessages();
        ASSERT_EQ(keys.size(), 2u);
        DWORD expected = 1 | c.scanCode << 16 | (c.extended ? kExtended : 0);
        EXPECT_EQ(keys[0].message, UINT(WM_KEYDOWN));
        EXPECT_EQ(keys[0].wParam, WPARAM(c.virtualKey));
        EXPECT_EQ(bits(keys[0].lParam), expected);
        EXPECT_EQ(keys[1].message, UINT(WM_KEYUP));
        EXPECT_EQ(keys[1].wParam, WPARAM(c.virtualKey));
        EXPECT_EQ(bits(keys[1].lParam), expected | kPreviousState | kReleased);
    }
}

TEST_F(Keys, AltHeldMakesSystemKeysWithTheContextBit) {
    desktop.pressKey("Alt_L");
    desktop.tapKey("x");
    desktop.releaseKey("Alt_L");
    desktop.tapKey("F10");
    auto keys = keyMessages();
    ASSERT_EQ(keys.size(), 6u);
    const struct {
        UINT message;
        int virtualKey;
        bool altContext;
    } expected[] = {
        {WM_SYSKEYDOWN, VK_MENU, true}, {WM_SYSKEYDOWN, 'X', true},     {WM_SYSKEYUP, 'X', true},
        {WM_SYSKEYUP, VK_MENU, false},  {WM_SYSKEYDOWN, VK_F10, false}, {WM_SYSKEYUP, VK_F10, false},
    };
    for (size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(keys[i].message, expected[i].message);
        EXPECT_EQ(keys[i].wParam, WPARAM(expected[i].virtualKey));
        EXPECT_EQ((bits(keys[i].lParam) & kAltContext) != 0, expected[i].altContext);
    }
}

// A held key repeats as further key-downs with the previous-state bit, and
// one key-up at the end, as on Windows.
TEST_F(Keys, AutoRepeatGivesRepeatedKeyDownsAndOneKeyUp) {
    XkbSetAutoRepeatRate(desktop.display(), XkbUseCoreKbd, 100, 20);
    XSync(desktop.display(), False);
    desktop.pressKey("F5");
    window.pumpUntil([&] { return window.only({WM_KEYDOWN}).size() >= 4; }, milliseconds(3000));
    desktop.releaseKey("F5");
    auto keys = keyMessages();
    ASSERT_GE(keys.size(), 4u);
    EXPECT_EQ(bits(keys[0].lParam) & kPreviousState, 0u) << "the first press";
    for (size_t i = 1; i + 1 < keys.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(keys[i].message, UINT(WM_KEYDOWN)) << "no key-up between repeats";
        EXPECT_EQ(keys[i].wParam, WPARAM(VK_F5));
        EXPECT_EQ(bits(keys[i].lParam), 1u | 0x3Fu << 16 | kPreviousState);
    }
    EXPECT_EQ(keys.back().message, UINT(WM_KEYUP));
}

TEST_F(Keys, UnmappedKeysAreSkippedAndLaterKeysStillArrive) {
    // A key the layer gives no virtual key; Xvfb's keymap has it.
    desktop.tapKey("XF86AudioMute");
    desktop.tapKey("q");
    auto keys = keyMessages();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].wParam, WPARAM('Q'));
}

TEST_F(Keys, TranslateMessageMakesCharactersFromKeyDowns) {
    desktop.tapKey("a");
    desktop.pressKey("Shift_L");
    desktop.tapKey("a");
    desktop.releaseKey("Shift_L");
    keyMessages();
    auto characters = window.only({WM_CHAR});
    ASSERT_EQ(characters.size(), 2u);
    EXPECT_EQ(characters[0].wParam, WPARAM('a'));
    EXPECT_EQ(characters[1].wParam, WPARAM('A'));
    EXPECT_EQ(bits(characters[0].lParam), 1u | 0x1Eu << 16);
}

}  // namespace
}  // namespace tovu::test
