// No display, and a display that goes away under the window.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/gl/x11_test_window.h"
#include "win32/x11/native_window.h"

namespace tovu::test {
namespace {

using std::chrono::milliseconds;

HWND createWindow()
{
    return CreateWindowExA(WS_EX_APPWINDOW, testWindowClass(), "no display", WS_OVERLAPPEDWINDOW,
                           0, 0, 1280, 1024, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}

TEST(NoDisplay, WindowIsNullAndNothingElseFails)
{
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

// A private X server that the test can kill.
class PrivateServer {
public:
    PrivateServer()
    {
        int fds[2];
        if (pipe(fds) != 0) {
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24",
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        pollfd p = {fds[0], POLLIN, 0};
        char text[16] = {};
        if (pid_ > 0 && poll(&p, 1, 20000) == 1 && read(fds[0], text, sizeof text - 1) > 0) {
            display_ = ":" + std::string(text, strcspn(text, "\n"));
        }
        close(fds[0]);
    }
    ~PrivateServer() { kill(); }

    const std::string& display() const { return display_; }
    void kill()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
    std::string display_;
};

TEST(DisplayLost, WindowGetsDestroyAndTheProcessCarriesOn)
{
    PrivateServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    setenv("DISPLAY", server.display().c_str(), 1);
    TestWindow window("display lost");
    ASSERT_NE(window.handle(), nullptr);
    ASSERT_NE(window.xWindow(), 0u);

    server.kill();
    SeenMessage destroyed = window.waitFor(WM_DESTROY, -1, milliseconds(5000));
    EXPECT_EQ(destroyed.message, UINT(WM_DESTROY));
    NativeWindow native;
    EXPECT_FALSE(nativeWindowOf(window.handle(), &native));
    EXPECT_EQ(GetAsyncKeyState(VK_F5), 0);
    EXPECT_EQ(createWindow(), nullptr);
    EXPECT_FALSE(DestroyWindow(window.handle()));
}

}  // namespace
}  // namespace tovu::test
