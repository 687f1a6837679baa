#include "tests/unit/program_fixture.h"

namespace {

using Lines = std::vector<std::string>;

std::string compileLine(const char* entryPoint, const char* profile, const std::string& result) {
    return std::string("D3DXCompileShaderFromFileA(\"main.fx\", null, null, \"") + entryPoint + "\", \"" + profile +
           "\", 0x8400, &, &, null) = " + result;
}

// The first load's objects released, in the ResourceSet's order (what the
// device still holds answers 1).
const Lines kFirstSetReleased = {
    "textureShader1->Release() = 0", "volume1->Release() = 1",      "texture2->Release() = 1",
    "texture1->Release() = 0",       "surface2->Release() = 0",     "surface1->Release() = 1",
    "pixelShader1->Release() = 0",   "pixelShader2->Release() = 0",
};

class ShaderSetTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        startDevice();
    }

    // Which handles are set, in the ResourceSet's release order.
    static Lines handlesSet() {
        Lines set;
        const std::pair<const char*, void*> handles[] = {
            {"volumeTextureShader", resourceSet.volumeTextureShader},
            {"noiseVolume", resourceSet.noiseVolume},
            {"noiseTexture", resourceSet.noiseTexture},
            {"sceneTexture", resourceSet.sceneTexture},
            {"sceneSurface", resourceSet.sceneSurface},
            {"backBufferSurface", resourceSet.backBufferSurface},
            {"scenePixelShader", resourceSet.scenePixelShader},
            {"finalPixelShader", resourceSet.finalPixelShader},
        };
        for (const auto& handle : handles) {
            if (handle.second) {
                set.push_back(handle.first);
            }
        }
        return set;
    }
};

TEST_F(ShaderSetTest, LoadCompilesCreatesAndReportsBeforeTheBuild) {
    loadShaderSet();
    EXPECT_EQ(traceUntil("device1->GetBackBuffer"),
              (Lines{
                  compileLine("ps_main", "ps_3_0", "0 -> buffer1, null"),
                  "buffer1->GetBufferPointer()",
                  "device1->CreatePixelShader(ps_main/ps_3_0) = 0 -> pixelShader1",
                  "buffer1->Release() = 0",
                  compileLine("ps_main_f", "ps_3_0", "0 -> buffer2, null"),
                  "buffer2->GetBufferPointer()",
                  "device1->CreatePixelShader(ps_main_f/ps_3_0) = 0 -> pixelShader2",
                  "buffer2->Release() = 0",
                  compileLine("ts_main", "tx_1_0", "0 -> buffer3, null"),
                  "buffer3->GetBufferPointer()",
                  "D3DXCreateTextureShader(ts_main/tx_1_0) = 0 -> textureShader1",
                  "buffer3->Release() = 0",
                  "console \"Load Shader.\\n\"",
                  "device1->GetBackBuffer(0, 0, 0) = 0 -> surface1",
              }));
    EXPECT_EQ(recordedShaderSource(resourceSet.scenePixelShader), "ps_main/ps_3_0");
    EXPECT_EQ(recordedShaderSource(resourceSet.finalPixelShader), "ps_main_f/ps_3_0");
    EXPECT_EQ(recordedShaderSource(resourceSet.volumeTextureShader), "ts_main/tx_1_0");
    EXPECT_EQ(handlesSet().size(), 8u);
}

struct LoadFailure {
    const char* what;
    const char* failingEntry;  // a compile that fails, or null
    const char* failingCall;   // else the call scripted to fail or hand out null
    int nth;
    HRESULT outcome;
    const char* messages;  // the failing step's compile messages, or null
    Lines console;
    Lines handlesSet;
};

void PrintTo(const LoadFailure& failure, std::ostream* out) { *out << failure.what; }

class ShaderSetFailureTest : public ShaderSetTest, public testing::WithParamInterface<LoadFailure> {};

TEST_P(ShaderSetFailureTest, StopsAtTheFailingStepWithOneLine) {
    const LoadFailure& failure = GetParam();
    if (failure.failingEntry) {
        scriptCompile(failure.failingEntry, E_FAIL, failure.messages);
    } else {
        scriptOutcome(failure.failingCall, failure.nth, failure.outcome);
        for (const char* entry : {"ps_main", "ps_main_f", "ts_main"}) {
            if (failure.messages) {
                scriptCompile(entry, D3D_OK, failure.messages);
            }
        }
    }
    loadShaderSet();
    EXPECT_EQ(traceLinesWith({"console"}), failure.console);
    EXPECT_EQ(handlesSet(), failure.handlesSet);
    // No build after a failure, and every buffer given back.
    EXPECT_FALSE(traceHas("device1->GetBackBuffer"));
    EXPECT_FALSE(traceHas("device1->CreateTexture"));
    releaseResources();
    EXPECT_EQ(unreleasedObjects(), (Lines{"direct3d1 (1)", "device1 (1)"}));
}

INSTANTIATE_TEST_SUITE_P(EveryStep, ShaderSetFailureTest,
                         testing::Values(
                             // The compiler's text as it stands, its own line end included.
                             LoadFailure{"SceneCompile",
                                         "ps_main",
                                         nullptr,
                                         0,
                                         0,
                                         "main.fx(3,1): error: oops\n",
                                         {"console \"Error : main.fx(3,1): error: oops\\n\"", "console \"\\n\""},
                                         {}},
                             LoadFailure{"SceneCompileWithoutMessage",
                                         "ps_main",
                                         nullptr,
                                         0,
                                         0,
                                         nullptr,
                                         {"console \"Error : compile of ps_main failed with no message\\n\""},
                                         {}},
                             LoadFailure{"SceneCreation",
                                         nullptr,
                                         "CreatePixelShader",
                                         1,
                                         D3DERR_INVALIDCALL,
                                         nullptr,
                                         {"console \"Error : could not create the pixel shader of ps_main\\n\""},
                                         {}},
                             LoadFailure{"SceneCreationAfterWarnings",
                                         nullptr,
                                         "CreatePixelShader",
                                         1,
                                         D3DERR_INVALIDCALL,
                                         "main.fx(9,2): warning: w",
                                         {"console \"Error : main.fx(9,2): warning: w\\n\""},
                                         {}},
                             LoadFailure{"SceneCreationAfterAnEmptyMessageBuffer",
                                         nullptr,
                                         "CreatePixelShader",
                                         1,
                                         D3DERR_INVALIDCALL,
                                         "",
                                         {"console \"Error : could not create the pixel shader of ps_main\\n\""},
                                         {}},
                             LoadFailure{"FinalCompile",
                                         "ps_main_f",
                                         nullptr,
                                         0,
                                         0,
                                         "main.fx(20,4): error: final",
                                         {"console \"Error : main.fx(20,4): error: final\\n\""},
                                         {"scenePixelShader"}},
                             LoadFailure{"FinalCreation",
                                         nullptr,
                                         "CreatePixelShader",
                                         2,
                                         D3DERR_INVALIDCALL,
                                         nullptr,
                                         {"console \"Error : could not create the pixel shader of ps_main_f\\n\""},
                                         {"scenePixelShader"}},
                             LoadFailure{"TextureCompile",
                                         "ts_main",
                                         nullptr,
                                         0,
                                         0,
                                         "main.fx(1,1): error: no ts_main",
                                         {"console \"Error : main.fx(1,1): error: no ts_main\\n\""},
                                         {"scenePixelShader", "finalPixelShader"}},
                             LoadFailure{"TextureCreation",
                                         nullptr,
                                         "D3DXCreateTextureShader",
                                         1,
                                         D3DERR_INVALIDCALL,
                                         nullptr,
                                         {"console \"Error : could not create the texture shader of ts_main\\n\""},
                                         {"scenePixelShader", "finalPixelShader"}},
                             // A positive result is a failure too: only 0 is success.
                             LoadFailure{"SceneCompileWithPositiveResult",
                                         nullptr,
                                         "D3DXCompileShaderFromFileA",
                                         1,
                                         1,
                                         nullptr,
                                         {"console \"Error : compile of ps_main failed with no message\\n\""},
                                         {}},
                             LoadFailure{"SceneCompileWithoutByteCode",
                                         nullptr,
                                         "D3DXCompileShaderFromFileA",
                                         1,
                                         D3D_OK,
                                         nullptr,
                                         {"console \"Error : compile of ps_main gave no byte code\\n\""},
                                         {}}),
                         [](const testing::TestParamInfo<LoadFailure>& info) { return std::string(info.param.what); });

TEST_F(ShaderSetTest, WarningsOfASuccessfulLoadAreNotShown) {
    scriptCompile("ps_main", D3D_OK, "main.fx(2,2): warning: unused");
    scriptCompile("ts_main", D3D_OK, "main.fx(8,2): warning: slow");
    loadShaderSet();
    EXPECT_EQ(traceLinesWith({"console"}), Lines{"console \"Load Shader.\\n\""});
    EXPECT_EQ(handlesSet().size(), 8u);
}

TEST_F(ShaderSetTest, FailedReloadReleasesTheWorkingSetFirst) {
    loadShaderSet();
    scriptCompile("ps_main", E_FAIL, "main.fx(1,1): error: broken");
    clearTrace();
    loadShaderSet();
    Lines expected = kFirstSetReleased;
    expected.insert(expected.end(), {
                                        compileLine("ps_main", "ps_3_0", "0x80004005 -> null, buffer4"),
                                        "buffer4->GetBufferPointer()",
                                        "buffer4->GetBufferSize() = 28",
                                        "console \"Error : main.fx(1,1): error: broken\\n\"",
                                        "buffer4->Release() = 0",
                                    });
    EXPECT_EQ(fakeTrace(), expected);
    EXPECT_EQ(handlesSet(), Lines{});
}

TEST_F(ShaderSetTest, TwoLoadsAreTwoCompleteLoads) {
    loadShaderSet();
    loadShaderSet();
    EXPECT_EQ(traceCount("D3DXCompileShaderFromFileA"), 6);
    EXPECT_EQ(consoleLines("Load Shader.\n"), 2);
    EXPECT_EQ(recordedShaderSource(resourceSet.scenePixelShader), "ps_main/ps_3_0");
    EXPECT_EQ(nameOf(resourceSet.scenePixelShader), "pixelShader3");
}

TEST_F(ShaderSetTest, ReleaseGoesInItsOrderAndASecondReleaseCallsNothing) {
    loadShaderSet();
    clearTrace();
    releaseResources();
    EXPECT_EQ(fakeTrace(), kFirstSetReleased);
    EXPECT_EQ(handlesSet(), Lines{});
    clearTrace();
    releaseResources();
    EXPECT_EQ(fakeTrace(), Lines{});
}

TEST(ReleaseWithoutDevice, FindsEveryHandleNullAndCallsNothing) {
    resetProgramState();
    resetFakeWin32();
    releaseResources();
    EXPECT_EQ(fakeTrace(), Lines{});
}

}  // namespace
