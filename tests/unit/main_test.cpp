#include "tests/unit/program_fixture.h"

#include <algorithm>

namespace {

using Lines = std::vector<std::string>;

const Lines startUp = {
    "GetModuleHandleA(null) = module",
    "RegisterClassExA(cbSize " + std::to_string(sizeof(WNDCLASSEXA)) +
        ", style 0x43, icon applicationIcon, cursor arrowCursor, brush blackBrush, menu null, "
        "class \"tovu\", instance module, small icon null) = 0xc001",
    "CreateWindowExA(0x40100, \"tovu\", \"tovu\", 0xcf0000, 0, 0, 1280, 1024, null, null, module, "
    "null) = window1",
    "ShowWindow(window1, 5) = 0",
    "UpdateWindow(window1) = 1",
    "Direct3DCreate9(32) = direct3d1",
    "direct3d1->CreateDevice(0, 1, window1, 0x40, {1280x1024, format 22, count 1, multisample "
    "0/0, swap 1, window null, windowed 1, depth 1/80, flags 0x0, refresh 0, interval 1}) = 0 -> "
    "device1",
};

using MainTest = ProgramTest;

TEST_F(MainTest, StartsUpLoadsRunsAndTearsDownInOrder) {
    postAfter("UpdateWindow", 1, WM_KEYDOWN, VK_ESCAPE, 0x10001);
    EXPECT_EQ(runProgram(), 0);

    const Lines& trace = fakeTrace();
    ASSERT_GT(trace.size(), startUp.size());
    EXPECT_EQ(Lines(trace.begin(), trace.begin() + startUp.size()), startUp);
    EXPECT_EQ(trace[startUp.size()],
              "D3DXCompileShaderFromFileA(\"main.fx\", null, null, \"ps_main\", \"ps_3_0\", "
              "0x8400, &, &, null) = 0 -> buffer1, null");
    EXPECT_EQ(recordedPresentParametersAddress(), &presentParameters);
    EXPECT_EQ(windowClass.hInstance, fakeModuleHandle());
    EXPECT_EQ(mainWindow, fakeLastWindow());
    EXPECT_FALSE(traceHas("ShowCursor"));

    // The loop of one pass, then the teardown: every resource in release
    // order, then the device, then the Direct3D object.
    Lines firstPass = traceFrom("PeekMessageA");
    firstPass.resize(std::min<size_t>(firstPass.size(), 9));
    EXPECT_EQ(firstPass, (Lines{
                             "PeekMessageA(null, 0, 0, 1) = 1 window1, WM_KEYDOWN, 0x1b, 0x10001",
                             "TranslateMessage(WM_KEYDOWN) = 0",
                             "DispatchMessageA(window1, WM_KEYDOWN, 0x1b, 0x10001)",
                             "PostQuitMessage(0)",
                             "DefWindowProcA(window1, WM_KEYDOWN, 0x1b, 0x10001)",
                             "PeekMessageA(null, 0, 0, 1) = 1 null, WM_QUIT, 0x0, 0x0",
                             "GetAsyncKeyState(116) = 0x0",
                             "GetAsyncKeyState(117) = 0x0",
                             "device1->BeginScene() = 0",
                         }));
    Lines teardown = traceFrom("Sleep(1)");
    EXPECT_EQ(teardown, (Lines{
                            "Sleep(1)",
                            "textureShader1->Release() = 0",
                            "volume1->Release() = 1",
                            "texture2->Release() = 1",
                            "texture1->Release() = 1",
                            "surface2->Release() = 0",
                            "surface1->Release() = 1",
                            "pixelShader1->Release() = 0",
                            "pixelShader2->Release() = 1",
                            "device1->Release() = 0",
                            "direct3d1->Release() = 0",
                        }));
    EXPECT_EQ(graphicsContext.device, nullptr);
    EXPECT_EQ(graphicsContext.direct3d, nullptr);
    EXPECT_EQ(unreleasedObjects(), Lines{});
}

struct StartFailure {
    const char* failingCall;
    Lines lastLines;  // the end of the trace
    const char* notCalled;
};

void PrintTo(const StartFailure& failure, std::ostream* out) { *out << failure.failingCall; }

class MainStartFailureTest : public ProgramTest, public testing::WithParamInterface<StartFailure> {};

TEST_P(MainStartFailureTest, EndsWithExitCode1AndLeavesNothingHeld) {
    const StartFailure& failure = GetParam();
    scriptOutcome(failure.failingCall, 1, E_FAIL);
    EXPECT_EQ(runProgram(), 1);
    const Lines& trace = fakeTrace();
    ASSERT_GE(trace.size(), failure.lastLines.size());
    EXPECT_EQ(Lines(trace.end() - failure.lastLines.size(), trace.end()), failure.lastLines);
    EXPECT_FALSE(traceHas(failure.notCalled));
    EXPECT_FALSE(traceHas("PeekMessageA"));
    EXPECT_EQ(traceLinesWith({"console"}), Lines{});
    EXPECT_EQ(graphicsContext.direct3d, nullptr);
    EXPECT_EQ(unreleasedObjects(), Lines{});
}

INSTANTIATE_TEST_SUITE_P(
    EachStep, MainStartFailureTest,
    testing::Values(
        StartFailure{"RegisterClassExA",
                     {"GetModuleHandleA(null) = module", startUp[1].substr(0, startUp[1].size() - 6) + "0x0"},
                     "CreateWindowExA"},
        StartFailure{"CreateWindowExA", {"OutputDebugStringA(\"ERROR : Can't Create Window\")"}, "Direct3DCreate9"},
        StartFailure{"Direct3DCreate9",
                     {"Direct3DCreate9(32) = null", "OutputDebugStringA(\"ERROR : Direct3DCreate9\")"},
                     "CreateDevice"},
        // The teardown runs: releaseResources finds nothing, direct3d goes.
        StartFailure{"CreateDevice",
                     {"OutputDebugStringA(\"ERROR : CreateDevice\")", "direct3d1->Release() = 0"},
                     "D3DXCompileShaderFromFileA"}),
    [](const testing::TestParamInfo<StartFailure>& info) { return std::string(info.param.failingCall); });

TEST_F(MainTest, DrainDispatchesInQueueOrderWithLateArrivalsBeforeTheFrame) {
    postAfter("UpdateWindow", 1, WM_KEYDOWN, 'A', 1);
    postAfter("UpdateWindow", 1, WM_KEYDOWN, 'B', 1);
    // A message that arrives while the drain dispatches 'A' is handled in the
    // same pass, after 'B', before the frame.
    postAfter("DispatchMessageA(window1, WM_KEYDOWN, 0x41", 1, WM_KEYDOWN, 'C', 1);
    postAfter("device1->Present", 1, WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(traceLinesWith({"DispatchMessageA", "GetAsyncKeyState(116)", "Sleep"}),
              (Lines{
                  "DispatchMessageA(window1, WM_KEYDOWN, 0x41, 0x1)",
                  "DispatchMessageA(window1, WM_KEYDOWN, 0x42, 0x1)",
                  "DispatchMessageA(window1, WM_KEYDOWN, 0x43, 0x1)",
                  "GetAsyncKeyState(116) = 0x0",
                  "Sleep(1)",
                  "DispatchMessageA(window1, WM_KEYDOWN, 0x1b, 0x1)",
                  "GetAsyncKeyState(116) = 0x0",
                  "Sleep(1)",
              }));
}

TEST_F(MainTest, EveryPassWithoutMessagesRendersAndSleeps) {
    postAfter("device1->Present", 3, WM_QUIT);
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(traceLinesWith({"PeekMessageA", "Present", "Sleep", "device1->Release"}),
              (Lines{
                  "PeekMessageA(null, 0, 0, 1) = 0",
                  "device1->Present(null, null, null, null) = 0",
                  "Sleep(1)",
                  "PeekMessageA(null, 0, 0, 1) = 0",
                  "device1->Present(null, null, null, null) = 0",
                  "Sleep(1)",
                  "PeekMessageA(null, 0, 0, 1) = 0",
                  "device1->Present(null, null, null, null) = 0",
                  "Sleep(1)",
                  "PeekMessageA(null, 0, 0, 1) = 1 null, WM_QUIT, 0x0, 0x0",
                  "device1->Present(null, null, null, null) = 0",
                  "Sleep(1)",
                  "device1->Release() = 0",
              }));
}

TEST_F(MainTest, NothingIsDispatchedAfterWmQuitWhateverItsCode) {
    postAfter("UpdateWindow", 1, WM_KEYDOWN, 'A', 1);
    postAfter("UpdateWindow", 1, WM_QUIT, 7);
    postAfter("UpdateWindow", 1, WM_KEYDOWN, 'B', 1);
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(traceLinesWith({"DispatchMessageA", "Present", "Sleep", "device1->Release"}),
              (Lines{
                  "DispatchMessageA(window1, WM_KEYDOWN, 0x41, 0x1)",
                  "device1->Present(null, null, null, null) = 0",
                  "Sleep(1)",
                  "device1->Release() = 0",
              }));
    EXPECT_EQ(fakeQueuedMessageCount(), 1u);
}

TEST_F(MainTest, AltF4ClosesThroughTheSystemMenuAndTheWindowStays) {
    // Bit 29 of lParam: Alt is down.
    postAfter("UpdateWindow", 1, WM_SYSKEYDOWN, VK_F4, 0x203E0001);
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(traceLinesWith({"DispatchMessageA", "PostQuitMessage", "PeekMessageA"}),
              (Lines{
                  "PeekMessageA(null, 0, 0, 1) = 1 window1, WM_SYSKEYDOWN, 0x73, 0x203e0001",
                  "DispatchMessageA(window1, WM_SYSKEYDOWN, 0x73, 0x203e0001)",
                  "PeekMessageA(null, 0, 0, 1) = 1 window1, WM_SYSCOMMAND, 0xf060, 0x0",
                  "DispatchMessageA(window1, WM_SYSCOMMAND, 0xf060, 0x0)",
                  "PostQuitMessage(0)",
                  "PeekMessageA(null, 0, 0, 1) = 1 null, WM_QUIT, 0x0, 0x0",
              }));
    EXPECT_FALSE(fakeWindowInfo(mainWindow).destroyed);
}

TEST_F(MainTest, RepeatedEscapePostsOneRequestEachAndTheLoopEndsAtTheFirstQuit) {
    postAfter("UpdateWindow", 1, WM_KEYDOWN, VK_ESCAPE, 0x10001);
    postAfter("UpdateWindow", 1, WM_KEYDOWN, VK_ESCAPE, 0x40010001);
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(traceCount("PostQuitMessage(0)"), 2);
    EXPECT_EQ(traceCount("Sleep(1)"), 1);
}

TEST_F(MainTest, WindowDestroyedFromOutsideEndsTheProgram) {
    postAfter("UpdateWindow", 1, WM_DESTROY);
    EXPECT_EQ(runProgram(), 0);
    EXPECT_EQ(traceCount("PostQuitMessage(0)"), 1);
    EXPECT_EQ(traceCount("Sleep(1)"), 1);
}

TEST_F(MainTest, FullScreenSettingHidesTheCursorAndUsesAPopupWindow) {
    presentParameters.Windowed = FALSE;
    postAfter("UpdateWindow", 1, WM_KEYDOWN, VK_ESCAPE, 1);
    EXPECT_EQ(runProgram(), 0);
    FakeWindowInfo window = fakeWindowInfo(mainWindow);
    EXPECT_EQ(window.exStyle, (DWORD)WS_EX_APPWINDOW);
    EXPECT_EQ(window.style, (DWORD)WS_POPUP);
    EXPECT_EQ(traceLinesWith({"ShowCursor"}), Lines{"ShowCursor(0) = -1"});
}

// --help and --version are answered on the console, with nothing of the
// platform touched; any other argument is ignored, as a Windows program
// ignores its command line, and the program starts as without one.
struct CommandLine {
    const char* name;
    std::vector<std::string> arguments;
    Lines console;  // empty: the program starts
};

void PrintTo(const CommandLine& line, std::ostream* out) { *out << line.name; }

class MainCommandLineTest : public ProgramTest, public testing::WithParamInterface<CommandLine> {};

TEST_P(MainCommandLineTest, HelpAndVersionAreAnsweredWithoutAWindowOtherArgumentsAreIgnored) {
    const CommandLine& line = GetParam();
    postAfter("UpdateWindow", 1, WM_KEYDOWN, VK_ESCAPE, 0x10001);
    EXPECT_EQ(runProgram(line.arguments), 0);
    if (line.console.empty()) {
        const Lines& trace = fakeTrace();
        ASSERT_GT(trace.size(), startUp.size());
        EXPECT_EQ(Lines(trace.begin(), trace.begin() + startUp.size()), startUp);
        return;
    }
    Lines trace = fakeTrace();
    trace.resize(std::min(trace.size(), line.console.size() + 1));
    EXPECT_EQ(trace, line.console) << "only the answer, and nothing of the platform";
}

const Lines usageLines = {
    "console \"usage: tovu\\n\"",
    "console \"  Shows the pixel shaders of main.fx, in the directory tovu is started in,\\n\"",
    "console \"  in a 1280x1024 window: ps_main into a float target, then ps_main_f, which\\n\"",
    "console \"  reads it, to the window; the texture shader ts_main fills a volume.\\n\"",
    "console \"  F5 compiles main.fx again (from anywhere on the desktop), F6 switches the\\n\"",
    "console \"  texture filtering, Escape or closing the window ends tovu.\\n\"",
    "console \"  --help     prints this and exits\\n\"",
    "console \"  --version  prints the version of tovu and exits\\n\"",
    "console \"  Other arguments are ignored. The manual page (man tovu) tells the rest.\\n\"",
};
const Lines versionLine = {"console \"tovu " TOVU_VERSION "\\n\""};

INSTANTIATE_TEST_SUITE_P(
    Arguments, MainCommandLineTest,
    testing::Values(CommandLine{"Help", {"--help"}, usageLines}, CommandLine{"Version", {"--version"}, versionLine},
                    CommandLine{"VersionAfterOthers", {"main.fx", "--version", "--help"}, versionLine},
                    CommandLine{"ShortOrWindowsStyleFlags", {"-h", "/?", "-v"}, {}},
                    CommandLine{"AFileName", {"other.fx"}, {}}, CommandLine{"EmptyArgument", {""}, {}}),
    [](const testing::TestParamInfo<CommandLine>& info) { return std::string(info.param.name); });

}  // namespace
