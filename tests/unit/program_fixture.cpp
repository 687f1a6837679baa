#include "tests/unit/program_fixture.h"

#include <algorithm>
#include <cstdio>

namespace {

struct ProgramSnapshot {
    WNDCLASSEXA windowClass;
    D3DPRESENT_PARAMETERS presentParameters;
    NoiseGenerator noiseGenerator;
    INT filterEnabled;
    FrameClock frameClock;
    PixelConstantBlock pixelConstantBlock;
    HotKeys hotKeys;
};

// Taken at the first reset, before any test has run the program: the values
// that static initialization gave.
const ProgramSnapshot& initialState() {
    static const ProgramSnapshot snapshot = {windowClass, presentParameters,  noiseGenerator, filterEnabled,
                                             frameClock,  pixelConstantBlock, hotKeys};
    return snapshot;
}

struct MainLoopRunsOn {};

bool startsWith(const std::string& line, const std::string& prefix) {
    return line.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

const WNDCLASSEXA& windowClassBeforeMain() { return initialState().windowClass; }

void resetProgramState() {
    const ProgramSnapshot& initial = initialState();
    windowClass = initial.windowClass;
    presentParameters = initial.presentParameters;
    noiseGenerator = initial.noiseGenerator;
    filterEnabled = initial.filterEnabled;
    frameClock = initial.frameClock;
    pixelConstantBlock = initial.pixelConstantBlock;
    hotKeys = initial.hotKeys;
    graphicsContext = GraphicsContext{};
    resourceSet = ResourceSet{};
    mainWindow = nullptr;
}

void ProgramTest::SetUp() {
    observed_.reset();
    resetProgramState();
    resetFakeDirect3D();
    resetFakeWin32();
    startConsoleCapture();
}

void ProgramTest::TearDown() {
    stopConsoleCapture();
    EXPECT_EQ(recordingFaults(), std::vector<std::string>{});
    if (HasFailure()) {
        printf("The trace of this test:\n");
        for (const std::string& line : fakeTrace()) {
            printf("  %s\n", line.c_str());
        }
    }
}

int ProgramTest::runProgram() { return runProgram({}); }

int ProgramTest::runProgram(const std::vector<std::string>& arguments) {
    observed().passes = 0;
    std::vector<std::string> words = {"tovu"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    try {
        return tovuProgramMain(int(words.size()), argv.data());
    } catch (const MainLoopRunsOn&) {
        ADD_FAILURE() << "the main loop was still running after " << kPassLimit << " passes";
        return -1;
    }
}

void ProgramTest::startDevice() {
    windowClass.hInstance = GetModuleHandleA(nullptr);
    RegisterClassExA(&windowClass);
    mainWindow = CreateWindowExA(0, windowClassName, windowClassName, WS_OVERLAPPEDWINDOW, 0, 0, 1280, 1024, nullptr,
                                 nullptr, windowClass.hInstance, nullptr);
    graphicsContext.direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    graphicsContext.direct3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, mainWindow,
                                           D3DCREATE_HARDWARE_VERTEXPROCESSING, &presentParameters,
                                           &graphicsContext.device);
    ASSERT_NE(graphicsContext.device, nullptr);
    clearTrace();
}

void ProgramTest::startLoadedDevice() {
    startDevice();
    loadShaderSet();
    ASSERT_NE(resourceSet.noiseVolume, nullptr);
    clearTrace();
}

ProgramTest::Observed& ProgramTest::observed() {
    if (!observed_) {
        observed_ = std::make_shared<Observed>();
        auto watched = observed_;
        observeTrace([watched](const std::string& line) {
            // A WM_QUIT would not end a loop that has lost its way out: the
            // program is left through the fake call instead.
            if (startsWith(line, "PeekMessageA") && ++watched->passes == kPassLimit) {
                throw MainLoopRunsOn();
            }
            for (PendingPost& post : watched->posts) {
                if (startsWith(line, post.prefix) && ++post.seen == post.nth) {
                    HWND target = post.message.message == WM_QUIT ? nullptr : fakeLastWindow();
                    fakePostMessage(target, post.message.message, post.message.wParam, post.message.lParam);
                }
            }
        });
    }
    return *observed_;
}

void ProgramTest::postAfter(const std::string& prefix, int nth, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG posted = {};
    posted.message = message;
    posted.wParam = wParam;
    posted.lParam = lParam;
    observed().posts.push_back({prefix, nth, 0, posted});
}

std::vector<std::string> traceLinesWith(const std::vector<std::string>& needles) {
    std::vector<std::string> found;
    for (const std::string& line : fakeTrace()) {
        for (const std::string& needle : needles) {
            if (line.find(needle) != std::string::npos) {
                found.push_back(line);
                break;
            }
        }
    }
    return found;
}

std::vector<std::string> traceUntil(const std::string& prefix) {
    const auto& trace = fakeTrace();
    auto last =
        std::find_if(trace.begin(), trace.end(), [&](const std::string& line) { return startsWith(line, prefix); });
    return std::vector<std::string>(trace.begin(), last == trace.end() ? last : last + 1);
}

std::vector<std::string> traceFrom(const std::string& prefix) {
    const auto& trace = fakeTrace();
    auto first =
        std::find_if(trace.begin(), trace.end(), [&](const std::string& line) { return startsWith(line, prefix); });
    return std::vector<std::string>(first, trace.end());
}

int traceCount(const std::string& prefix) {
    const auto& trace = fakeTrace();
    return (int)std::count_if(trace.begin(), trace.end(),
                              [&](const std::string& line) { return startsWith(line, prefix); });
}

bool traceHas(const std::string& prefix) { return traceCount(prefix) > 0; }

int consoleLines(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    return traceCount("console \"" + escaped + "\"");
}
