#include "tests/unit/program_fixture.h"

namespace {

class WindowProcedureTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        startDevice();
        // DefWindowProcA answers 7 here, so a passed-on message shows by its result.
        scriptOutcome("DefWindowProcA", 0, 7);
    }
};

struct WindowProcCase {
    const char* what;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::vector<std::string> calls;
    LRESULT result;
};

TEST_F(WindowProcedureTest, ActsOnEachMessageAsItsTableSays) {
    const WindowProcCase cases[] = {
        {"destroy", WM_DESTROY, 0, 0, {"PostQuitMessage(0)"}, 0},
        {"close, not passed on", WM_CLOSE, 0, 0, {"PostQuitMessage(0)"}, 0},
        {"Escape",
         WM_KEYDOWN,
         VK_ESCAPE,
         0x10001,
         {"PostQuitMessage(0)", "DefWindowProcA(window1, WM_KEYDOWN, 0x1b, 0x10001)"},
         7},
        {"another key", WM_KEYDOWN, 'A', 0x1E0001, {"DefWindowProcA(window1, WM_KEYDOWN, 0x41, 0x1e0001)"}, 7},
        {"Escape with Alt held",
         WM_SYSKEYDOWN,
         VK_ESCAPE,
         0x20010001,
         {"DefWindowProcA(window1, WM_SYSKEYDOWN, 0x1b, 0x20010001)"},
         7},
        {"screen saver", WM_SYSCOMMAND, SC_SCREENSAVE, 0, {}, 0},
        {"screen saver, low bits set", WM_SYSCOMMAND, SC_SCREENSAVE | 0xF, 0x1234, {}, 0},
        {"monitor power off", WM_SYSCOMMAND, SC_MONITORPOWER | 0x2, 2, {}, 0},
        {"other command", WM_SYSCOMMAND, SC_KEYMENU, 0x20, {"DefWindowProcA(window1, WM_SYSCOMMAND, 0xf100, 0x20)"}, 7},
        {"all input method windows asked",
         WM_IME_SETCONTEXT,
         1,
         (LPARAM)0xFFFFFFFF,
         {"DefWindowProcA(window1, WM_IME_SETCONTEXT, 0x1, 0x3ffffff0)"},
         7},
        {"no input method window asked",
         WM_IME_SETCONTEXT,
         0,
         0,
         {"DefWindowProcA(window1, WM_IME_SETCONTEXT, 0x0, 0x0)"},
         7},
        {"other input method bits kept",
         WM_IME_SETCONTEXT,
         1,
         (LPARAM)0xC000F10F,
         {"DefWindowProcA(window1, WM_IME_SETCONTEXT, 0x1, 0xf100)"},
         7},
        {"any other message", WM_ACTIVATE, WA_ACTIVE, 0x55, {"DefWindowProcA(window1, WM_ACTIVATE, 0x1, 0x55)"}, 7},
    };
    for (const WindowProcCase& c : cases) {
        clearTrace();
        LRESULT result = windowProc(mainWindow, c.message, c.wParam, c.lParam);
        EXPECT_EQ(fakeTrace(), c.calls) << c.what;
        EXPECT_EQ(result, c.result) << c.what;
    }
}

TEST_F(WindowProcedureTest, CloseCommandBecomesAQuitRequestAndTheWindowStays) {
    // The system menu's close: DefWindowProcA sends WM_CLOSE back.
    LRESULT result = windowProc(mainWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(result, 7);
    EXPECT_EQ(fakeTrace(), (std::vector<std::string>{
                               "DefWindowProcA(window1, WM_SYSCOMMAND, 0xf060, 0x0)",
                               "PostQuitMessage(0)",
                           }));
    EXPECT_FALSE(fakeWindowInfo(mainWindow).destroyed);
}

TEST(WindowClass, IsCompleteButForItsInstanceBeforeMain) {
    const WNDCLASSEXA& before = windowClassBeforeMain();
    EXPECT_EQ(before.cbSize, sizeof(WNDCLASSEXA));
    EXPECT_EQ(before.style, 0x43u);
    EXPECT_EQ(before.lpfnWndProc, windowProc);
    EXPECT_EQ(before.cbClsExtra, 0);
    EXPECT_EQ(before.cbWndExtra, 0);
    EXPECT_EQ(before.hInstance, nullptr);
    EXPECT_EQ(before.hIcon, fakeApplicationIcon());
    EXPECT_EQ(before.hCursor, fakeArrowCursor());
    EXPECT_EQ(before.hbrBackground, fakeBlackBrush());
    EXPECT_EQ(before.lpszMenuName, nullptr);
    EXPECT_STREQ(before.lpszClassName, "tovu");
    EXPECT_EQ(before.lpszClassName, windowClassName);
    EXPECT_EQ(before.hIconSm, nullptr);
}

}  // namespace
