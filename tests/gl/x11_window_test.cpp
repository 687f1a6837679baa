// Classes and windows of the X11 layer, looked at from another X client.
#include <gtest/gtest.h>

#include "tests/gl/x11_test_window.h"
#include "tests/support/screen_modes.h"
#include "tests/support/x_client.h"
#include "win32/common/native_window.h"

namespace tovu::test {
namespace {

using std::chrono::milliseconds;

LRESULT CALLBACK unusedProcedure(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

TEST(Classes, RegistrationRefusesWhatWin32Refuses) {
    WNDCLASSEXA good = {};
    good.cbSize = sizeof good;
    good.lpfnWndProc = unusedProcedure;
    good.lpszClassName = "registration";
    struct Case {
        const char* what;
        UINT cbSize;
        WNDPROC procedure;
        const char* name;
    } refused[] = {
        {"a wrong cbSize", sizeof good - 4, unusedProcedure, "wrong size"},
        {"a zero cbSize", 0, unusedProcedure, "zero size"},
        {"no procedure", sizeof good, nullptr, "no procedure"},
        {"no name", sizeof good, unusedProcedure, nullptr},
        {"an empty name", sizeof good, unusedProcedure, ""},
    };
    for (const Case& c : refused) {
        WNDCLASSEXA bad = good;
        bad.cbSize = c.cbSize;
        bad.lpfnWndProc = c.procedure;
        bad.lpszClassName = c.name;
        EXPECT_EQ(RegisterClassExA(&bad), 0) << c.what;
    }
    EXPECT_EQ(RegisterClassExA(nullptr), 0);

    ATOM atom = RegisterClassExA(&good);
    EXPECT_NE(atom, 0);
    EXPECT_EQ(RegisterClassExA(&good), 0) << "a second registration of the same name";
    WNDCLASSEXA otherCase = good;
    otherCase.lpszClassName = "REGISTRATION";
    EXPECT_EQ(RegisterClassExA(&otherCase), 0) << "class names ignore case";
    // A refused registration leaves no class behind to create windows from.
    EXPECT_EQ(CreateWindowExA(0, "wrong size", "x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
              nullptr);
}

TEST(Classes, SystemResourcesAreStableHandlesAndOthersAreNull) {
    EXPECT_NE(LoadIconA(nullptr, IDI_APPLICATION), nullptr);
    EXPECT_EQ(LoadIconA(nullptr, IDI_APPLICATION), LoadIconA(nullptr, IDI_APPLICATION));
    EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
    EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), LoadCursorA(nullptr, IDC_ARROW));
    EXPECT_NE(GetStockObject(BLACK_BRUSH), nullptr);
    EXPECT_EQ(GetStockObject(BLACK_BRUSH), GetStockObject(BLACK_BRUSH));
    EXPECT_NE(GetStockObject(BLACK_BRUSH), GetStockObject(0));

    EXPECT_EQ(LoadCursorA(nullptr, MAKEINTRESOURCEA(1)), nullptr);
    EXPECT_EQ(LoadIconA(nullptr, "no such icon"), nullptr);
    EXPECT_EQ(LoadIconA(GetModuleHandleA(nullptr), IDI_APPLICATION), nullptr) << "the module has no resources";
    EXPECT_EQ(GetStockObject(-1), nullptr);
    EXPECT_EQ(GetStockObject(1000), nullptr);
    EXPECT_NE(GetModuleHandleA(nullptr), nullptr);
    EXPECT_EQ(GetModuleHandleA(nullptr), GetModuleHandleA(nullptr));
}

// Without a window manager nothing frames the window: the client area is
// what was asked for, where it was asked for.
TEST(Windows, ClientAreaPositionTitleAndClassAreWhatWasAsked) {
    struct Case {
        DWORD style;
        int x, y, width, height;
        const char* title;
    } cases[] = {
        {WS_OVERLAPPEDWINDOW, 0, 0, 1280, 1024, "the full window"},
        {WS_POPUP, 100, 50, 300, 200, "a popup"},
    };
    XClient desktop;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TestWindow window(c.title, c.style, c.x, c.y, c.width, c.height);
        ASSERT_NE(window.handle(), nullptr);
        unsigned long found = desktop.waitForWindow(c.title, milliseconds(3000));
        ASSERT_NE(found, 0u);
        EXPECT_EQ(found, window.xWindow()) << "nativeWindowOf names the window on screen";

        WindowGeometry g = desktop.geometry(found);
        EXPECT_EQ(g.x, c.x);
        EXPECT_EQ(g.y, c.y);
        EXPECT_EQ(g.width, c.width);
        EXPECT_EQ(g.height, c.height);
        RECT client = {-1, -1, -1, -1};
        ASSERT_TRUE(GetClientRect(window.handle(), &client));
        EXPECT_EQ(client.left, 0);
        EXPECT_EQ(client.top, 0);
        EXPECT_EQ(client.right, c.width);
        EXPECT_EQ(client.bottom, c.height);

        EXPECT_EQ(desktop.textProperty(found, "_NET_WM_NAME"), c.title);
        EXPECT_EQ(desktop.textProperty(found, "WM_CLASS"), std::string("layer test\0layer test\0", 22));
        std::vector<long> motif = desktop.longProperty(found, "_MOTIF_WM_HINTS");
        if (c.style & WS_POPUP) {
            ASSERT_EQ(motif.size(), 5u);
            EXPECT_EQ(motif[0] & 2, 2) << "the decorations field is set";
            EXPECT_EQ(motif[2], 0) << "and asks for none";
        } else {
            EXPECT_TRUE(motif.empty()) << "a framed window keeps its decorations";
        }
    }
}

TEST(Windows, BackgroundIsTheClassBrush) {
    XClient desktop;
    TestWindow window("black background", WS_POPUP, 10, 10, 64, 48);
    unsigned long found = desktop.waitForWindow("black background", milliseconds(3000));
    ASSERT_NE(found, 0u);
    // Without a background the root window's pattern would show through.
    RgbImage image = desktop.capture(found, 0, 0, 64, 48);
    ASSERT_EQ(image.rgb.size(), 64u * 48u * 3u);
    size_t nonBlack = 0;
    for (uint8_t byte : image.rgb) {
        nonBlack += byte != 0;
    }
    EXPECT_EQ(nonBlack, 0u);
}

TEST(Windows, DestroyedWindowIsGoneForEveryone) {
    XClient desktop;
    TestWindow window("destroyed");
    unsigned long found = desktop.waitForWindow("destroyed", milliseconds(3000));
    ASSERT_NE(found, 0u);
    ASSERT_TRUE(DestroyWindow(window.handle()));
    EXPECT_EQ(window.only({WM_DESTROY}).size(), 1u) << "WM_DESTROY is sent, not queued";
    EXPECT_TRUE(eventually([&] { return !desktop.windowExists(found); }, milliseconds(2000)));

    EXPECT_EQ(nativeWindowOf(window.handle()), nullptr);
    RECT r;
    EXPECT_FALSE(GetClientRect(window.handle(), &r));
    EXPECT_FALSE(DestroyWindow(window.handle()));
    EXPECT_FALSE(ShowWindow(window.handle(), SW_SHOW));
    EXPECT_EQ(window.only({WM_DESTROY}).size(), 1u);
}

TEST(Windows, ShowWindowReportsThePreviousVisibility) {
    XClient desktop;
    HWND hidden = CreateWindowExA(0, testWindowClass(), "shown later", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(desktop.waitForWindow("shown later", milliseconds(200)), 0u)
        << "without WS_VISIBLE the window waits for ShowWindow";
    EXPECT_FALSE(ShowWindow(hidden, SW_SHOW));
    EXPECT_NE(desktop.waitForWindow("shown later", milliseconds(3000)), 0u);
    EXPECT_TRUE(ShowWindow(hidden, SW_SHOW));
    EXPECT_TRUE(ShowWindow(hidden, SW_HIDE));
    EXPECT_FALSE(ShowWindow(hidden, SW_HIDE));
    DestroyWindow(hidden);

    EXPECT_FALSE(ShowWindow(nullptr, SW_SHOW));
    EXPECT_FALSE(UpdateWindow(nullptr));
    EXPECT_FALSE(GetClientRect(nullptr, nullptr));
    EXPECT_EQ(nativeWindowOf(nullptr), nullptr);
}

TEST(Windows, ShowCursorCountsAsWin32Does) {
    TestWindow window("cursor");
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
    EXPECT_EQ(ShowCursor(TRUE), 0);
}

// The rate of the screen's current mode, as RandR tells it: none for Xvfb's
// own mode, which has no timings; then each mode the screen is given.
TEST(Windows, TheDisplaysRefreshRateIsItsCurrentModes) {
    TestWindow window("refresh");
    EXPECT_EQ(displayRefreshRate(window.handle()), 0.0) << "a mode without timings";
    for (double hz : {40.0, 75.0, 59.94}) {
        ASSERT_TRUE(setScreenRefreshRate(hz)) << hz;
        EXPECT_NEAR(displayRefreshRate(window.handle()), hz, 0.01);
    }
    EXPECT_EQ(displayRefreshRate(nullptr), 0.0) << "no window";
}

}  // namespace
}  // namespace tovu::test
