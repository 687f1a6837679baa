// The fixture of every program test: fakes and program state as in a fresh
// process, console output captured into the trace, and at the end no call
// that Direct3D would not survive.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/main.h"
#include "app/window.h"
#include "fake/call_script.h"
#include "fake/trace.h"
#include "frame/frame_renderer.h"
#include "frame/hot_keys.h"
#include "gfx/fake/fake_d3d9.h"
#include "resources/graphics_context.h"
#include "resources/noise_generator.h"
#include "resources/resource_set.h"
#include "resources/shader_set.h"
#include "win32/fake/fake_win32.h"

// The program's main, compiled from app/main.cpp under this name.
int tovuProgramMain(int argc, char** argv);

// Program-wide state back to its values at process start.
void resetProgramState();
// The window class as static initialization left it, before any main ran.
const WNDCLASSEXA& windowClassBeforeMain();

class ProgramTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the whole program; the exit code. A main loop still running after
    // kPassLimit passes fails the test and is left (-1), so that a loop that
    // lost its way out cannot hold the test to its time limit.
    int runProgram();
    // The same with these arguments after the program's name.
    int runProgram(const std::vector<std::string>& arguments);
    static constexpr int kPassLimit = 10000;
    // The window and the device, as main makes them, without the load;
    // the trace starts empty after it.
    void startDevice();
    // startDevice, then a load whose every step succeeds.
    void startLoadedDevice();
    // Posts a message after the nth traced line that starts with prefix: to
    // the window made last, or to the thread for WM_QUIT. Several may wait.
    void postAfter(const std::string& prefix, int nth, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

private:
    struct PendingPost {
        std::string prefix;
        int nth;
        int seen;
        MSG message;
    };
    struct Observed {
        std::vector<PendingPost> posts;
        int passes = 0;  // PeekMessageA calls of the running program
    };
    // The trace observer that posts and counts, installed at first use.
    Observed& observed();
    std::shared_ptr<Observed> observed_;
};

// The trace lines that contain any of the needles, in order.
std::vector<std::string> traceLinesWith(const std::vector<std::string>& needles);
// The trace up to and including the first line that starts with prefix.
std::vector<std::string> traceUntil(const std::string& prefix);
// The trace from the first line that starts with prefix on (empty if none).
std::vector<std::string> traceFrom(const std::string& prefix);
int traceCount(const std::string& prefix);
bool traceHas(const std::string& prefix);
// Number of console lines with exactly this text.
int consoleLines(const std::string& text);
