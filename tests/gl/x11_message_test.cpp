// The message queue and the default window procedure, with the events that
// feed them coming from another client: the window manager's close request,
// destruction from outside, Alt+F4, focus changes.
#include <gtest/gtest.h>

#include "tests/gl/x11_test_window.h"
#include "tests/support/x_client.h"
#include "win32/common/native_window.h"

namespace tovu::test {
namespace {

using std::chrono::milliseconds;

const std::set<UINT> kEndingMessages = {WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY};

TEST(Messages, CloseRequestArrivesAsCloseAndTheDefaultDestroysTheWindow) {
    XClient desktop;
    TestWindow window("closed by the manager");
    unsigned long x = desktop.waitForWindow("closed by the manager", milliseconds(3000));
    ASSERT_NE(x, 0u);
    desktop.requestClose(x);
    window.waitFor(WM_DESTROY);
    auto ending = window.only(kEndingMessages);
    ASSERT_EQ(ending.size(), 2u);
    EXPECT_EQ(ending[0].message, UINT(WM_CLOSE));
    EXPECT_EQ(ending[1].message, UINT(WM_DESTROY));
    EXPECT_TRUE(eventually([&] { return !desktop.windowExists(x); }, milliseconds(2000)));
}

TEST(Messages, RefusedCloseKeepsTheWindow) {
    XClient desktop;
    TestWindow window("close refused");
    window.refused.insert(WM_CLOSE);
    unsigned long x = desktop.waitForWindow("close refused", milliseconds(3000));
    ASSERT_NE(x, 0u);
    desktop.requestClose(x);
    window.waitFor(WM_CLOSE);
    window.pumpUntil([] { return false; }, milliseconds(100));
    EXPECT_TRUE(window.only({WM_DESTROY}).empty());
    EXPECT_TRUE(desktop.windowExists(x));
    EXPECT_NE(window.xWindow(), 0u);
}

TEST(Messages, WindowDestroyedByAnotherClientArrivesAsDestroy) {
    XClient desktop;
    TestWindow window("destroyed from outside");
    unsigned long x = desktop.waitForWindow("destroyed from outside", milliseconds(3000));
    ASSERT_NE(x, 0u);
    desktop.destroy(x);
    window.waitFor(WM_DESTROY);
    EXPECT_EQ(window.only(kEndingMessages).size(), 1u) << "no WM_CLOSE before it";
    EXPECT_FALSE(window.drawableDuringDestroy) << "the X window is already gone then";
    EXPECT_EQ(nativeWindowOf(window.handle()), nullptr) << "nothing may draw on it any more";
    // Calls on the dead handle are refused, not sent to a missing X window.
    EXPECT_FALSE(DestroyWindow(window.handle()));
    RECT r;
    EXPECT_FALSE(GetClientRect(window.handle(), &r));
    EXPECT_EQ(window.only({WM_DESTROY}).size(), 1u);
}

TEST(Messages, AltF4BecomesSysCommandCloseThenCloseThenDestroy) {
    XClient desktop;
    TestWindow window("alt f4");
    ASSERT_NE(desktop.waitForWindow("alt f4", milliseconds(3000)), 0u);
    desktop.pressKey("Alt_L");
    desktop.tapKey("F4");
    desktop.releaseKey("Alt_L");
    window.waitFor(WM_DESTROY);

    auto f4 = window.only({WM_SYSKEYDOWN});
    ASSERT_EQ(f4.size(), 2u) << "Alt, then F4";
    EXPECT_EQ(f4[1].wParam, WPARAM(VK_F4));
    EXPECT_TRUE(f4[1].lParam & (1 << 29)) << "the context code says Alt is down";
    auto ending = window.only(kEndingMessages);
    ASSERT_EQ(ending.size(), 3u);
    EXPECT_EQ(ending[0].message, UINT(WM_SYSCOMMAND));
    EXPECT_EQ(ending[0].wParam & 0xFFF0, WPARAM(SC_CLOSE));
    EXPECT_EQ(ending[1].message, UINT(WM_CLOSE));
    EXPECT_EQ(ending[2].message, UINT(WM_DESTROY));
}

TEST(Messages, F4WithoutAltDoesNotClose) {
    XClient desktop;
    TestWindow window("plain f4");
    ASSERT_NE(desktop.waitForWindow("plain f4", milliseconds(3000)), 0u);
    desktop.tapKey("F4");
    desktop.tapKey("Escape");
    window.waitFor(WM_KEYDOWN, VK_ESCAPE);
    EXPECT_TRUE(window.only(kEndingMessages).empty());
}

// Posted messages come first, then the quit request, then input; WM_QUIT
// comes once per PostQuitMessage.
TEST(Messages, QuitComesAfterPostedMessagesAndBeforeInput) {
    XClient desktop;
    TestWindow window("queue order");
    ASSERT_NE(desktop.waitForWindow("queue order", milliseconds(3000)), 0u);
    desktop.tapKey("a");

    MSG m = {};
    ASSERT_TRUE(eventually([&] { return PeekMessageA(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE) != 0; },
                           milliseconds(3000)));
    ASSERT_EQ(m.message, UINT(WM_KEYDOWN));
    TranslateMessage(&m);  // posts WM_CHAR
    PostQuitMessage(7);
    ASSERT_TRUE(eventually([&] { return PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE) != 0; }, milliseconds(1000)));

    std::vector<UINT> order;
    std::vector<MSG> all;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        order.push_back(m.message);
        all.push_back(m);
    }
    ASSERT_EQ(order, (std::vector<UINT>{WM_CHAR, WM_QUIT, WM_KEYUP}));
    EXPECT_EQ(all[0].wParam, WPARAM('a'));
    EXPECT_EQ(all[1].wParam, WPARAM(7)) << "the quit code";
    EXPECT_EQ(all[1].hwnd, nullptr);
}

TEST(Messages, FiltersSelectByWindowAndRangeButNeverHideQuitByRange) {
    XClient desktop;
    TestWindow window("filters");
    ASSERT_NE(desktop.waitForWindow("filters", milliseconds(3000)), 0u);
    desktop.tapKey("b");
    MSG m = {};
    ASSERT_TRUE(eventually([&] { return PeekMessageA(&m, window.handle(), WM_KEYUP, WM_KEYUP, PM_NOREMOVE) != 0; },
                           milliseconds(3000)));
    EXPECT_EQ(m.message, UINT(WM_KEYUP)) << "the range skips the key-down before it";
    HWND other = reinterpret_cast<HWND>(&m);
    EXPECT_FALSE(PeekMessageA(&m, other, 0, 0, PM_NOREMOVE)) << "messages of another window";
    ASSERT_TRUE(PeekMessageA(&m, window.handle(), 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_KEYDOWN));
    ASSERT_TRUE(PeekMessageA(&m, window.handle(), 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_KEYUP));

    PostQuitMessage(0);
    EXPECT_FALSE(PeekMessageA(&m, window.handle(), 0, 0, PM_NOREMOVE)) << "WM_QUIT belongs to no window";
    ASSERT_TRUE(PeekMessageA(&m, nullptr, WM_KEYUP, WM_KEYUP, PM_NOREMOVE));
    EXPECT_EQ(m.message, UINT(WM_QUIT)) << "the range does not hold it back";
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, UINT(WM_QUIT)) << "PM_NOREMOVE left it";
    EXPECT_EQ(DispatchMessageA(&m), 0);
    EXPECT_EQ(DispatchMessageA(nullptr), 0);
}

TEST(Messages, FocusChangesSendImeSetContext) {
    XClient desktop;
    TestWindow window("focus");
    unsigned long x = desktop.waitForWindow("focus", milliseconds(3000));
    ASSERT_NE(x, 0u);
    SeenMessage first = window.waitFor(WM_IME_SETCONTEXT);
    EXPECT_EQ(first.wParam, WPARAM(TRUE)) << "ShowWindow activates the window";
    EXPECT_EQ(DWORD(first.lParam), DWORD(ISC_SHOWUIALL));

    window.seen.clear();
    desktop.focusOwnWindow();
    SeenMessage lost = window.waitFor(WM_IME_SETCONTEXT);
    EXPECT_EQ(lost.wParam, WPARAM(FALSE));
    window.seen.clear();
    desktop.focus(x);
    SeenMessage regained = window.waitFor(WM_IME_SETCONTEXT);
    EXPECT_EQ(regained.wParam, WPARAM(TRUE));
    EXPECT_EQ(DefWindowProcA(window.handle(), WM_IME_SETCONTEXT, TRUE, 0), 0);
}

}  // namespace
}  // namespace tovu::test
