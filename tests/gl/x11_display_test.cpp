// No display, and a display that goes away under the window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/gl/x11_test_window.h"
#include "tests/support/private_x_server.h"
#include "win32/common/native_window.h"

namespace tovu::test {
namespace {

using std::chrono::milliseconds;

HWND createWindow() {
    return CreateWindowExA(WS_EX_APPWINDOW, testWindowClass(), "no display", WS_OVERLAPPEDWINDOW, 0, 0, 1280, 1024,
                           nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

TEST(NoDisplay, WindowIsNullAndNothingElseFails) {
    const char* displays[] = {nullptr, ":4321", "no such display"};
    ASSERT_NE(testWindowClass(), nullptr) << "registration needs no display";
    for (const char* display : displays) {
        SCOPED_TRACE(display ? display : "DISPLAY unset");
        if (display) {
            setenv("DISPLAY", display, 1);
        } else {
            unsetenv("DISPLAY");
        }
        EXPECT_EQ(createWindow(), nullptr);
        EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
        MSG m;
        EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(ShowCursor(TRUE), 1);
        EXPECT_EQ(ShowCursor(FALSE), 0);
    }
}

TEST(DisplayLost, WindowGetsDestroyAndTheProcessCarriesOn) {
    PrivateXServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    setenv("DISPLAY", server.display().c_str(), 1);
    TestWindow window("display lost");
    ASSERT_NE(window.handle(), nullptr);
    ASSERT_NE(window.xWindow(), 0u);

    server.kill();
    SeenMessage destroyed = window.waitFor(WM_DESTROY, -1, milliseconds(5000));
    EXPECT_EQ(destroyed.message, UINT(WM_DESTROY));
    EXPECT_EQ(nativeWindowOf(window.handle()), nullptr);
    EXPECT_EQ(GetAsyncKeyState(VK_F5), 0);
    EXPECT_EQ(createWindow(), nullptr);
    EXPECT_FALSE(DestroyWindow(window.handle()));
}

}  // namespace
}  // namespace tovu::test
