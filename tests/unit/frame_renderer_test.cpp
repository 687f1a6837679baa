#include "tests/unit/program_fixture.h"

namespace {

using Lines = std::vector<std::string>;

const char* const invalidCall = "0x8876086c";

class FrameRendererTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        startLoadedDevice();
    }

    // c0.x as the frame uploaded it.
    static float uploadedSeconds() { return recordedConstantUpload().at(0); }
};

TEST_F(FrameRendererTest, DrawnFrameMakesBothPassesInOrder) {
    fakeScriptTimes({1000, 1000});
    renderFrame();
    Lines expected = {
        "GetAsyncKeyState(116) = 0x0", "GetAsyncKeyState(117) = 0x0", "device1->BeginScene() = 0",
        "timeGetTime() = 1000",        "timeGetTime() = 1000",
    };
    for (int sampler = 0; sampler < 3; ++sampler) {
        for (int state : {D3DSAMP_MAGFILTER, D3DSAMP_MINFILTER, D3DSAMP_MIPFILTER}) {
            expected.push_back("device1->SetSamplerState(" + std::to_string(sampler) + ", " + std::to_string(state) +
                               ", 0) = 0");
        }
    }
    // The clear names the stencil, which the D16 surface lacks: the device
    // refuses it, and nothing reads that.
    const Lines passes = {
        "device1->SetPixelShaderConstantF(0, {}, 64) = 0",
        "device1->SetPixelShader(pixelShader1) = 0",
        "device1->SetRenderTarget(0, surface2) = 0",
        std::string("device1->Clear(0, null, 0x7, 0x0, 1, 0) = ") + invalidCall,
        "device1->SetFVF(260) = 0",
        "device1->DrawPrimitiveUP(5, 2, 4 vertices, 24) = 0",
        "device1->SetRenderTarget(0, surface1) = 0",
        std::string("device1->Clear(0, null, 0x7, 0x0, 1, 0) = ") + invalidCall,
        "device1->SetFVF(260) = 0",
        "device1->SetTexture(0, texture1) = 0",
        "device1->SetPixelShader(pixelShader2) = 0",
        "device1->DrawPrimitiveUP(5, 2, 4 vertices, 24) = 0",
        "device1->EndScene() = 0",
        "device1->Present(null, null, null, null) = 0",
    };
    expected.insert(expected.end(), passes.begin(), passes.end());
    EXPECT_EQ(fakeTrace(), expected);

    // What the frame leaves on the device.
    EXPECT_EQ(recordedRenderTarget(), resourceSet.backBufferSurface);
    EXPECT_EQ(recordedBoundTexture(0), resourceSet.sceneTexture);
    EXPECT_EQ(recordedPixelShader(), resourceSet.finalPixelShader);
}

TEST_F(FrameRendererTest, QuadCoversTheTargetsWithTexelCentres) {
    renderFrame();
    EXPECT_EQ(recordedDrawVertices(), (std::vector<float>{
                                          -0.5f,   -0.5f,   0.0f, 1.0f, 0.0f, 0.0f,  //
                                          1279.5f, -0.5f,   0.0f, 1.0f, 1.0f, 0.0f,  //
                                          -0.5f,   1023.5f, 0.0f, 1.0f, 0.0f, 1.0f,  //
                                          1279.5f, 1023.5f, 0.0f, 1.0f, 1.0f, 1.0f,  //
                                      }));
}

TEST_F(FrameRendererTest, FiltersFollowFilterEnabledOnAllNineStates) {
    for (INT enabled : {0, 1}) {
        filterEnabled = enabled;
        renderFrame();
        DWORD expected = enabled ? D3DTEXF_LINEAR : D3DTEXF_NONE;
        for (DWORD sampler = 0; sampler < 3; ++sampler) {
            for (D3DSAMPLERSTATETYPE state : {D3DSAMP_MAGFILTER, D3DSAMP_MINFILTER, D3DSAMP_MIPFILTER}) {
                EXPECT_EQ(recordedSamplerState(sampler, state), expected)
                    << "filterEnabled " << enabled << ", sampler " << sampler << ", state " << state;
            }
        }
    }
}

// GetAsyncKeyState's answers in successive frames, and which frames act.
struct KeyReads {
    const char* what;
    std::vector<SHORT> states;
    std::vector<bool> acts;
};
const KeyReads kKeyReads[] = {
    {"held over frames acts once", {(SHORT)0x8001, (SHORT)0x8000, (SHORT)0x8000, 0}, {true, false, false, false}},
    {"a tap between two frames", {0x0001, 0}, {true, false}},
    {"held with the pressed bit set again in every frame",
     {(SHORT)0x8001, (SHORT)0x8001, (SHORT)0x8001, 0x0001},
     {true, false, false, false}},
    {"down with the pressed bit taken by another program", {(SHORT)0x8000, 0}, {true, false}},
    {"two presses with a frame between", {(SHORT)0x8001, 0, (SHORT)0x8001, 0}, {true, false, true, false}},
    {"a tap between two frames, then a press", {0x0001, (SHORT)0x8001, (SHORT)0x8000}, {true, true, false}},
    {"never pressed", {0, 0}, {false, false}},
};

TEST_F(FrameRendererTest, F5ReloadsOncePerPress) {
    for (const KeyReads& reads : kKeyReads) {
        SCOPED_TRACE(reads.what);
        hotKeys.reload = {VK_F5, FALSE, FALSE, FALSE, 0};
        fakeScriptKeyStates(VK_F5, reads.states);
        int loads = consoleLines("Load Shader.\n");
        for (bool acts : reads.acts) {
            renderFrame();
            loads += acts ? 1 : 0;
            EXPECT_EQ(consoleLines("Load Shader.\n"), loads);
        }
    }
}

// One read after another, each with the clock of the previous drawn frame
// (kNoFrame: none yet) and, where the read must weigh the pressed bit of a
// key that was down at the read before, the time it finds then. The first
// down read dates the last up read by the clock of its frame.
constexpr DWORD kNoFrame = 0xFFFFFFFF;
constexpr DWORD kNoTimeRead = 0xFFFFFFFF;
struct TimedKeyRead {
    SHORT state;
    DWORD frameTime;
    DWORD timeRead;
    bool acts;
};
struct TimedKeyReads {
    const char* what;
    std::vector<TimedKeyRead> reads;
};
const TimedKeyReads kTimedKeyReads[] = {
    {"let go and pressed again inside one long frame, sooner than any repeat",
     {{0, 900, kNoTimeRead, false},
      {(SHORT)0x8001, 1000, kNoTimeRead, true},
      {(SHORT)0x8001, 1100, 1200, true},
      {(SHORT)0x8000, 1300, kNoTimeRead, false},
      {0, 1400, kNoTimeRead, false}}},
    {"let go, pressed and let go again inside one long frame",
     {{0, 900, kNoTimeRead, false},
      {(SHORT)0x8001, 1000, kNoTimeRead, true},
      {0x0001, 1060, 1249, true},
      {0, 1300, kNoTimeRead, false}}},
    {"held through the repeats, then let go",
     {{0, 900, kNoTimeRead, false},
      {(SHORT)0x8001, 1000, kNoTimeRead, true},
      {(SHORT)0x8000, 1016, kNoTimeRead, false},
      {(SHORT)0x8001, 1240, 1250, false},
      {(SHORT)0x8001, 1250, 1283, false},
      {0x0001, 1283, 1300, false},
      {0, 1300, kNoTimeRead, false}}},
    {"the first drawn frame dates the up read before it",
     {{0, kNoFrame, kNoTimeRead, false}, {(SHORT)0x8001, 1000, kNoTimeRead, true}, {(SHORT)0x8001, 1050, 1200, true}}},
    {"before the first drawn frame no time is known: the bit is taken as a repeat",
     {{0, kNoFrame, kNoTimeRead, false},
      {(SHORT)0x8001, kNoFrame, kNoTimeRead, true},
      {(SHORT)0x8001, kNoFrame, kNoTimeRead, false},
      {0, kNoFrame, kNoTimeRead, false}}},
    {"a tap that reloaded dates nothing: its frame's clock came after the reload",
     {{0, 900, kNoTimeRead, false},
      {(SHORT)0x8001, 1000, kNoTimeRead, true},
      {0x0001, 1010, 1100, true},
      {(SHORT)0x8001, 1400, kNoTimeRead, true},
      {(SHORT)0x8001, 1410, 1420, false}}},
    {"across the millisecond wrap",
     {{0, 0xFFFFFFB0u, kNoTimeRead, false},
      {(SHORT)0x8001, 0xFFFFFFC0u, kNoTimeRead, true},
      {0x0001, 0xFFFFFFD0u, 0x40, true},
      {0, 0x50, kNoTimeRead, false},
      {(SHORT)0x8001, 0x60, kNoTimeRead, true},
      {(SHORT)0x8001, 0x70, 0x100, true},
      {(SHORT)0x8001, 0x80, 0x160, false}}},
};

TEST_F(FrameRendererTest, APressAfterAReleaseNoReadSawIsTakenSoonerThanAnyRepeat) {
    for (const TimedKeyReads& c : kTimedKeyReads) {
        SCOPED_TRACE(c.what);
        HotKey key = {VK_F5, FALSE, FALSE, FALSE, 0};
        for (size_t i = 0; i < c.reads.size(); ++i) {
            const TimedKeyRead& read = c.reads[i];
            SCOPED_TRACE("read " + std::to_string(i + 1));
            fakeScriptKeyStates(VK_F5, {read.state});
            if (read.timeRead != kNoTimeRead) fakeScriptTimes({read.timeRead});
            int timesBefore = traceCount("timeGetTime");
            BOOL pressed = readKeyPress(&key, read.frameTime == kNoFrame ? nullptr : &read.frameTime);
            EXPECT_EQ(pressed != FALSE, read.acts);
            // An ordinary read costs no clock read.
            EXPECT_EQ(traceCount("timeGetTime") - timesBefore, read.timeRead != kNoTimeRead ? 1 : 0);
        }
    }
}

TEST_F(FrameRendererTest, F6SwitchesFilteringOncePerPress) {
    for (const KeyReads& reads : kKeyReads) {
        SCOPED_TRACE(reads.what);
        hotKeys.filter = {VK_F6, FALSE, FALSE, FALSE, 0};
        fakeScriptKeyStates(VK_F6, reads.states);
        for (bool acts : reads.acts) {
            INT before = filterEnabled;
            renderFrame();
            EXPECT_EQ(filterEnabled, acts ? 1 - before : before);
            EXPECT_EQ(recordedSamplerState(2, D3DSAMP_MIPFILTER),
                      filterEnabled ? (DWORD)D3DTEXF_LINEAR : (DWORD)D3DTEXF_NONE);
        }
    }
    EXPECT_EQ(consoleLines("Load Shader.\n"), 0) << "F6 is not F5";
}

TEST_F(FrameRendererTest, ConstantsAreUploadedWholeBeforeTheClockAdvances) {
    // First frame: the clock starts at 1000 and reads 1005.
    fakeScriptTimes({1000, 1005, 1021, 1040});
    const float expected[] = {0.0f, 5.0f / 1000.0f, 5.0f / 1000.0f + 16.0f / 1000.0f};
    for (float seconds : expected) {
        renderFrame();
        EXPECT_EQ(uploadedSeconds(), seconds);
    }
    std::vector<float> upload = recordedConstantUpload();
    ASSERT_EQ(upload.size(), 64u * 4u);
    for (size_t i = 1; i < upload.size(); ++i) {
        EXPECT_EQ(upload[i], 0.0f) << "component " << i;
    }
    EXPECT_EQ(pixelConstantBlock.registers[0].x, 5.0f / 1000.0f + 16.0f / 1000.0f + 19.0f / 1000.0f);
    EXPECT_EQ(traceCount("device1->SetPixelShaderConstantF"), 3);
}

TEST_F(FrameRendererTest, SkippedAndRefusedFramesDoNotStopTheClock) {
    fakeScriptTimes({1000, 1000});
    renderFrame();
    // Refused: BeginScene fails, the clock is not read.
    scriptOutcome("BeginScene", 2, E_FAIL);
    renderFrame();
    // Skipped: a tap of F5 loads a broken scene shader.
    scriptCompile("ps_main", E_FAIL, "main.fx(1,1): error: x");
    fakeScriptKeyStates(VK_F5, {0x0001});
    renderFrame();
    EXPECT_EQ(resourceSet.scenePixelShader, nullptr);
    EXPECT_EQ(traceCount("timeGetTime"), 2);

    // Mended, and drawn again two seconds after the first frame.
    scriptCompile("ps_main", D3D_OK);
    fakeScriptKeyStates(VK_F5, {(SHORT)0x8000});
    fakeScriptTimes({3000, 3010});
    renderFrame();
    EXPECT_EQ(uploadedSeconds(), 0.0f);
    renderFrame();
    EXPECT_EQ(uploadedSeconds(), 2.0f);
    EXPECT_EQ(pixelConstantBlock.registers[0].x, 2.0f + 10.0f / 1000.0f);
}

TEST_F(FrameRendererTest, ElapsedStaysSmallAcrossTheMillisecondWrap) {
    frameClock = {0xFFFFFFF0u, TRUE};
    fakeScriptTimes({0x10});
    renderFrame();
    EXPECT_EQ(pixelConstantBlock.registers[0].x, 32.0f / 1000.0f);
    EXPECT_EQ(frameClock.lastTick, 0x10u);
}

TEST_F(FrameRendererTest, SecondsAccumulateInSinglePrecision) {
    struct Case {
        float before;
        DWORD elapsed;
        float after;
    };
    // At 100000 the float spacing is 1/128 s: each sum goes to the nearest.
    const Case cases[] = {
        {100000.0f, 1, 100000.0f},
        {100000.0f, 4, 100000.0078125f},
        {1.0f, 1, 1.001f},
    };
    for (const Case& c : cases) {
        pixelConstantBlock.registers[0].x = c.before;
        frameClock = {5000, TRUE};
        fakeScriptTimes({5000 + c.elapsed});
        renderFrame();
        EXPECT_EQ(pixelConstantBlock.registers[0].x, c.after) << c.before << " + " << c.elapsed;
    }
}

TEST_F(FrameRendererTest, RefusedSceneWritesItsLineAndStillEndsAndPresents) {
    scriptOutcome("BeginScene", 1, D3DERR_INVALIDCALL);
    renderFrame();
    EXPECT_EQ(fakeTrace(), (Lines{
                               "GetAsyncKeyState(116) = 0x0",
                               "GetAsyncKeyState(117) = 0x0",
                               std::string("device1->BeginScene() = ") + invalidCall,
                               "console \"しっぱい\\n\"",
                               std::string("device1->EndScene() = ") + invalidCall,
                               "device1->Present(null, null, null, null) = 0",
                           }));
    EXPECT_FALSE(frameClock.started);
}

TEST(FrameWithoutSceneShader, DrawsNothingYetF6StillFlips) {
    resetProgramState();
    resetFakeWin32();
    fakeScriptKeyStates(VK_F6, {(SHORT)0x8000});
    renderFrame();
    EXPECT_EQ(fakeTrace(), (Lines{"GetAsyncKeyState(116) = 0x0", "GetAsyncKeyState(117) = 0x8000"}));
    EXPECT_EQ(filterEnabled, 1);
    resetProgramState();
}

TEST_F(FrameRendererTest, F5ReloadsFirstAndResetsNeitherClockNorFiltering) {
    fakeScriptTimes({1000, 1250});
    renderFrame();
    filterEnabled = 1;
    fakeScriptKeyStates(VK_F5, {(SHORT)0x8000});
    clearTrace();
    renderFrame();
    Lines order = traceLinesWith({"GetAsyncKeyState", "console", "BeginScene"});
    EXPECT_EQ(order, (Lines{
                         "GetAsyncKeyState(116) = 0x8000",
                         "console \"Load Shader.\\n\"",
                         "GetAsyncKeyState(117) = 0x0",
                         "device1->BeginScene() = 0",
                     }));
    EXPECT_EQ(uploadedSeconds(), 0.25f);
    EXPECT_EQ(filterEnabled, 1);
    EXPECT_EQ(nameOf(resourceSet.scenePixelShader), "pixelShader3");
}

TEST_F(FrameRendererTest, PartlyLoadedSetSkipsThePassesWithoutTheirHandles) {
    scriptCompile("ps_main_f", E_FAIL, "main.fx(7,3): error: final");
    loadShaderSet();
    clearTrace();
    renderFrame();
    EXPECT_EQ(traceLinesWith({"BeginScene", "SetRenderTarget", "Clear", "Draw", "SetPixelShader(", "SetTexture",
                              "EndScene", "Present"}),
              (Lines{
                  "device1->BeginScene() = 0",
                  "device1->SetPixelShader(pixelShader3) = 0",
                  "device1->EndScene() = 0",
                  "device1->Present(null, null, null, null) = 0",
              }));
}

}  // namespace
