// Where a compile's time goes, as the reload benchmark reads it: every stage
// counted where it ran, the helper's own stages brought back with its
// answer, and no millisecond counted twice.
#include <gtest/gtest.h>

#include <chrono>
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

TEST(ReloadStages, ATimerInsideAnotherIsTakenOutOfIt) {
    takeReloadStageTimes();
    {
        ReloadStageTimer outer(ReloadStage::textStage);
        busyFor(5ms);
        {
            ReloadStageTimer inner(ReloadStage::glslang);
            busyFor(30ms);
        }
        busyFor(5ms);
    }
    ReloadStageTimes times = takeReloadStageTimes();
    EXPECT_GE(times[ReloadStage::glslang], 30.0);
    EXPECT_GE(times[ReloadStage::textStage], 10.0);
    // The inner 30 ms went to glslang alone.
    EXPECT_LT(times[ReloadStage::textStage], 25.0);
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
    // edited, so that it is compiled again.
    ASSERT_EQ(compileFile("main.fx", "ps_main", "ps_3_0").hr, D3D_OK);
    scratch.write("main.fx", shader + "// edited\n");
    takeReloadStageTimes();
    auto start = std::chrono::steady_clock::now();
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
