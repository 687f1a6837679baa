#include "tests/unit/program_fixture.h"

namespace {

using Lines = std::vector<std::string>;

class TargetsAndTexturesTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        startDevice();
    }
};

TEST_F(TargetsAndTexturesTest, BuildMakesItsCallsInOrderWithTheirValues) {
    loadShaderSet();
    EXPECT_EQ(traceFrom("console \"Load Shader."),
              (Lines{
                  "console \"Load Shader.\\n\"",
                  "device1->GetBackBuffer(0, 0, 0) = 0 -> surface1",
                  "device1->CreateTexture(1280, 1024, 1, 1, 116, 0, null) = 0 -> texture1",
                  "texture1->GetSurfaceLevel(0) = 0 -> surface2",
                  "device1->CreateTexture(64, 64, 1, 0, 116, 1, null) = 0 -> texture2",
                  "D3DXFillTexture(texture2, callback, null) = 0",
                  "device1->SetTexture(1, texture2) = 0",
                  "device1->CreateVolumeTexture(64, 64, 64, 0, 0, 81, 1, null) = 0 -> volume1",
                  "D3DXFillVolumeTextureTX(volume1, textureShader1) = 0",
                  "device1->SetTexture(2, volume1) = 0",
                  "device1->SetSamplerState(2, 1, 2) = 0",
                  "device1->SetSamplerState(2, 2, 2) = 0",
                  "device1->SetSamplerState(1, 1, 1) = 0",
                  "device1->SetSamplerState(1, 2, 1) = 0",
                  "device1->SetSamplerState(0, 1, 1) = 0",
                  "device1->SetSamplerState(0, 2, 1) = 0",
              }));
}

TEST_F(TargetsAndTexturesTest, AfterALoadTheStagesAndAddressModesAreInForce) {
    loadShaderSet();
    EXPECT_EQ(resourceSet.backBufferSurface, recordedBackBuffer());
    RecordedTextureDesc volume = recordedTextureDesc(resourceSet.noiseVolume);
    EXPECT_EQ(volume.levels, 7u);
    EXPECT_EQ(volume.format, D3DFMT_L16);
    EXPECT_EQ(recordedTextureDesc(resourceSet.sceneTexture).levels, 1u);
    EXPECT_EQ(recordedTextureDesc(resourceSet.noiseTexture).levels, 1u);

    EXPECT_EQ(recordedBoundTexture(0), nullptr);
    EXPECT_EQ(recordedBoundTexture(1), resourceSet.noiseTexture);
    EXPECT_EQ(recordedBoundTexture(2), resourceSet.noiseVolume);
    const DWORD expected[3][3] = {
        {D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP},
        {D3DTADDRESS_WRAP, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP},
        // The volume mirrors in u and v and keeps the initial wrap in w.
        {D3DTADDRESS_MIRROR, D3DTADDRESS_MIRROR, D3DTADDRESS_WRAP},
    };
    for (DWORD sampler = 0; sampler < 3; ++sampler) {
        EXPECT_EQ(recordedSamplerState(sampler, D3DSAMP_ADDRESSU), expected[sampler][0]);
        EXPECT_EQ(recordedSamplerState(sampler, D3DSAMP_ADDRESSV), expected[sampler][1]);
        EXPECT_EQ(recordedSamplerState(sampler, D3DSAMP_ADDRESSW), expected[sampler][2]);
    }
}

void expectTexel(IDirect3DTexture9* texture, UINT x, UINT y, D3DXVECTOR4 expected) {
    D3DXVECTOR4 texel = recordedTexel(texture, x, y);
    EXPECT_EQ(texel.x, expected.x) << "texel " << x << ", " << y;
    EXPECT_EQ(texel.y, expected.y) << "texel " << x << ", " << y;
    EXPECT_EQ(texel.z, expected.z) << "texel " << x << ", " << y;
    EXPECT_EQ(texel.w, expected.w) << "texel " << x << ", " << y;
}

TEST_F(TargetsAndTexturesTest, EachBuildFillsTheNoiseTextureWithTheNext16384Draws) {
    loadShaderSet();
    EXPECT_EQ(recordedFillCalls(resourceSet.noiseTexture), 4096);
    // The fill goes row by row from the top-left texel.
    expectTexel(resourceSet.noiseTexture, 0, 0, {9.15530109e-05f, 6.10353425e-04f, 1.67847192e-03f, 3.87574430e-03f});
    expectTexel(resourceSet.noiseTexture, 1, 0, {8.91115982e-03f, 2.06604637e-02f, 4.80958484e-02f, 0.111816749f});
    expectTexel(resourceSet.noiseTexture, 2, 0, {0.260010570f, 0.604463518f, -0.594758868f, -0.733217537f});
    EXPECT_EQ(noiseGenerator.acc, -1614518279);
    EXPECT_EQ(noiseGenerator.inc, -86315722);
    EXPECT_EQ(noiseGenerator.drift, -1121283899);

    loadShaderSet();
    expectTexel(resourceSet.noiseTexture, 0, 0, {-0.792025089f, 0.645631850f, 0.769167364f, 0.224182814f});
}

TEST_F(TargetsAndTexturesTest, LoadThatStopsBeforeTheBuildDrawsNoNoise) {
    scriptCompile("ts_main", E_FAIL, "main.fx(1,1): error: ts");
    loadShaderSet();
    EXPECT_EQ(noiseGenerator.acc, 1);
    EXPECT_EQ(noiseGenerator.inc, 234567);
    EXPECT_EQ(noiseGenerator.drift, 890123);
}

TEST_F(TargetsAndTexturesTest, FailedReloadLeavesStagesOneAndTwoHeldByTheDevice) {
    loadShaderSet();
    IDirect3DTexture9* noise = resourceSet.noiseTexture;
    IDirect3DVolumeTexture9* volume = resourceSet.noiseVolume;
    scriptCompile("ps_main_f", E_FAIL, "main.fx(5,1): error: final");
    loadShaderSet();
    EXPECT_EQ(resourceSet.noiseTexture, nullptr);
    EXPECT_EQ(recordedBoundTexture(1), noise);
    EXPECT_EQ(recordedBoundTexture(2), volume);
    EXPECT_EQ(recordedReferenceCount(noise), 1u);
    EXPECT_EQ(recordedReferenceCount(volume), 1u);
    releaseResources();
    EXPECT_EQ(unreleasedObjects(), (Lines{"direct3d1 (1)", "device1 (1)"}));
}

struct CreationFailure {
    const char* call;
    int nth;
    const char* neverCalled;  // a call through the missing resource, or null
    const char* missing;
};

void PrintTo(const CreationFailure& failure, std::ostream* out) { *out << failure.call; }

class TargetsAndTexturesFailureTest : public TargetsAndTexturesTest,
                                      public testing::WithParamInterface<CreationFailure> {};

TEST_P(TargetsAndTexturesFailureTest, NeverCallsThroughTheMissingResourceAndGoesOn) {
    const CreationFailure& failure = GetParam();
    scriptOutcome(failure.call, failure.nth, E_OUTOFMEMORY);
    loadShaderSet();
    if (failure.neverCalled) {
        EXPECT_EQ(traceLinesWith({failure.neverCalled}), Lines{});
    }
    const std::pair<const char*, void*> handles[] = {
        {"backBufferSurface", resourceSet.backBufferSurface},
        {"sceneTexture", resourceSet.sceneTexture},
        {"sceneSurface", resourceSet.sceneSurface},
        {"noiseTexture", resourceSet.noiseTexture},
        {"noiseVolume", resourceSet.noiseVolume},
    };
    Lines missing;
    for (const auto& handle : handles) {
        if (!handle.second) {
            missing.push_back(handle.first);
        }
    }
    Lines expectedMissing = {failure.missing};
    if (std::string(failure.missing) == "sceneTexture") {
        expectedMissing.push_back("sceneSurface");
    }
    EXPECT_EQ(missing, expectedMissing);
    EXPECT_EQ(traceCount("device1->SetTexture"), 2);
    EXPECT_EQ(traceCount("device1->SetSamplerState"), 6);
}

INSTANTIATE_TEST_SUITE_P(EachCreation, TargetsAndTexturesFailureTest,
                         testing::Values(CreationFailure{"GetBackBuffer", 1, nullptr, "backBufferSurface"},
                                         CreationFailure{"CreateTexture", 1, "GetSurfaceLevel", "sceneTexture"},
                                         CreationFailure{"GetSurfaceLevel", 1, nullptr, "sceneSurface"},
                                         CreationFailure{"CreateTexture", 2, "D3DXFillTexture", "noiseTexture"},
                                         CreationFailure{"CreateVolumeTexture", 1, "D3DXFillVolumeTextureTX",
                                                         "noiseVolume"}),
                         [](const testing::TestParamInfo<CreationFailure>& info) {
                             return std::string(info.param.call) + std::to_string(info.param.nth);
                         });

}  // namespace
