// Where a compile's time goes, as the reload benchmark reads it: every stage
// counted where it ran, the helper's own stages brought back with its
// answer, and no millisecond counted twice.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "d3dx_test_support.h"
#include "gfx/common/reload_stages.h"

namespace {

using namespace std::chrono_literals;

void busyFor(std::chrono::milliseconds time) {
    auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
    }
}

// The clock as read just before and just after a timer's start or end: the
// timer read it somewhere between the two, however long the test was kept
// off the processor in between.
struct ClockReadAround {
    std::chrono::steady_clock::time_point before, after;
};

double msBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

TEST(ReloadStages, ATimerInsideAnotherIsTakenOutOfIt) {
    using Clock = std::chrono::steady_clock;
    takeReloadStageTimes();
    ClockReadAround outerStart, innerStart, innerEnd, outerEnd;
    {
        outerStart.before = Clock::now();
        auto outer = std::make_unique<ReloadStageTimer>(ReloadStage::textStage);
        outerStart.after = Clock::now();
        busyFor(5ms);
        innerStart.before = Clock::now();
        auto inner = std::make_unique<ReloadStageTimer>(ReloadStage::glslang);
        innerStart.after = Clock::now();
        busyFor(30ms);
        innerEnd.before = Clock::now();
        inner.reset();
        innerEnd.after = Clock::now();
        busyFor(5ms);
        outerEnd.before = Clock::now();
        outer.reset();
        outerEnd.after = Clock::now();
    }
    ReloadStageTimes times = takeReloadStageTimes();
    constexpr double kRounding = 1e-6;
    EXPECT_GE(times[ReloadStage::glslang], msBetween(innerStart.after, innerEnd.before) - kRounding);
    EXPECT_LE(times[ReloadStage::glslang], msBetween(innerStart.before, innerEnd.after) + kRounding);
    // The outer stage has its time before and after the inner one, and none
    // of the inner 30 ms.
    EXPECT_GE(times[ReloadStage::textStage],
              msBetween(outerStart.after, innerStart.before) + msBetween(innerEnd.after, outerEnd.before) - kRounding);
    EXPECT_LE(times[ReloadStage::textStage],
              msBetween(outerStart.before, innerStart.after) + msBetween(innerEnd.before, outerEnd.after) + kRounding);
    EXPECT_EQ(takeReloadStageTimes().total(), 0.0) << "taking the figures starts them again";
}

TEST(ReloadStages, EachThreadTimesItsOwnStages) {
    takeReloadStageTimes();
    ReloadStageTimer mine(ReloadStage::textStage);
    std::thread other([] {
        ReloadStageTimer theirs(ReloadStage::translation);
        busyFor(20ms);
    });
    other.join();
    ReloadStageTimes times = takeReloadStageTimes();
    EXPECT_GE(times[ReloadStage::translation], 20.0);
    // This thread's stage is still running: nothing of it is counted yet,
    // and the other thread's work did not stop it.
    EXPECT_EQ(times[ReloadStage::textStage], 0.0);
}

TEST(ReloadStages, ACompileThroughTheHelperTellsItsStages) {
    ScratchDirectory scratch;
    const std::string shader =
        "float4 Tint : register(c0);\n"
        "float4 ps_main(float2 uv : TEXCOORD0) : COLOR {\n"
        "    float4 sum = 0;\n"
        "    for (int i = 0; i < 4; i++) sum += Tint * uv.x * i;\n"
        "    return sum;\n"
        "}\n";
    scratch.write("main.fx", shader);
    // The helper is started and warm, as at a reload; the file is then
    // edited, so that it is compiled again. The save itself may start that
    // compile, ahead of the call, so the clock runs from before the save.
    ASSERT_EQ(compileFile("main.fx", "ps_main", "ps_3_0").hr, D3D_OK);
    takeReloadStageTimes();
    auto start = std::chrono::steady_clock::now();
    scratch.write("main.fx", shader + "// edited\n");
    Compiled compiled = compileFile("main.fx", "ps_main", "ps_3_0");
    double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ReloadStageTimes times = takeReloadStageTimes();
    ASSERT_EQ(compiled.hr, D3D_OK) << compiled.messages;
    for (ReloadStage stage : {ReloadStage::readingFiles, ReloadStage::textStage, ReloadStage::glslang,
                              ReloadStage::spirvPasses, ReloadStage::translation})
        EXPECT_GT(times[stage], 0.0) << reloadStageName(stage);
    EXPECT_GE(times[ReloadStage::helperRoundTrip], 0.0);
    EXPECT_EQ(times[ReloadStage::glProgram], 0.0) << "a compile makes no GL program";
    // The helper's stages replace its part of the exchange; they are not
    // added to it.
    EXPECT_LE(times.total(), wallMs + 0.5);
}

}  // namespace
