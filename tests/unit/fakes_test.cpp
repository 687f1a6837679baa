// The rules of the fakes that the program tests rely on: they must be no
// laxer than the platform.
#include "tests/support/direct3d9_argument_cases.h"
#include "tests/unit/program_fixture.h"

namespace {

using Lines = std::vector<std::string>;

class FakesTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        startDevice();
        device = graphicsContext.device;
    }
    void TearDown() override {
        releaseGraphics();
        EXPECT_EQ(unreleasedObjects(), expectedLeaks);
        ProgramTest::TearDown();
    }
    IDirect3DDevice9* device = nullptr;
    Lines expectedLeaks;
};

struct FillCall {
    float u, v, width, height;
};
std::vector<FillCall> fillCalls;

VOID WINAPI recordFillCall(D3DXVECTOR4* out, const D3DXVECTOR2* texCoord, const D3DXVECTOR2* texelSize, LPVOID) {
    fillCalls.push_back({texCoord->x, texCoord->y, texelSize->x, texelSize->y});
    *out = {(float)fillCalls.size(), 0, 0, 0};
}

TEST_F(FakesTest, FillVisitsRowByRowFromTheTopLeftWithTexelCentres) {
    IDirect3DTexture9* texture = nullptr;
    device->CreateTexture(4, 2, 1, 0, D3DFMT_A32B32G32R32F, D3DPOOL_MANAGED, &texture, nullptr);
    fillCalls.clear();
    EXPECT_EQ(D3DXFillTexture(texture, recordFillCall, nullptr), D3D_OK);
    ASSERT_EQ(fillCalls.size(), 8u);
    EXPECT_EQ(fillCalls[0].u, 0.125f);
    EXPECT_EQ(fillCalls[0].v, 0.25f);
    EXPECT_EQ(fillCalls[1].u, 0.375f);
    EXPECT_EQ(fillCalls[4].u, 0.125f);
    EXPECT_EQ(fillCalls[4].v, 0.75f);
    EXPECT_EQ(fillCalls[7].width, 0.25f);
    EXPECT_EQ(fillCalls[7].height, 0.5f);
    EXPECT_EQ(recordedTexel(texture, 3, 1).x, 8.0f);
    texture->Release();
}

// Tests on Windows show D3DXFillTexture writing default-pool textures and
// render targets as well as managed ones (Wine's d3dx9 texture tests).
TEST_F(FakesTest, FillWritesADefaultPoolRenderTargetToo) {
    IDirect3DTexture9* target = nullptr;
    device->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A32B32G32R32F, D3DPOOL_DEFAULT, &target, nullptr);
    fillCalls.clear();
    EXPECT_EQ(D3DXFillTexture(target, recordFillCall, nullptr), D3D_OK);
    EXPECT_EQ(fillCalls.size(), 16u);
    target->Release();
}

TEST_F(FakesTest, DeviceAnswersTheArgumentCasesAsTheGlDeviceDoes) { expectDirect3D9ArgumentRules(device); }

TEST_F(FakesTest, DeviceHoldsWhatIsBoundAndRefusesWhatDirect3DRefuses) {
    IDirect3DTexture9* texture = nullptr;
    device->CreateTexture(8, 8, 0, 0, D3DFMT_A32B32G32R32F, D3DPOOL_MANAGED, &texture, nullptr);
    EXPECT_EQ(recordedTextureDesc(texture).levels, 4u);
    device->SetTexture(3, texture);
    EXPECT_EQ(texture->Release(), 1u);
    EXPECT_EQ(recordedBoundTexture(3), texture);
    device->SetTexture(3, nullptr);
    EXPECT_EQ(recordedReferenceCount(texture), 0u);

    EXPECT_EQ(device->SetRenderTarget(0, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(recordedRenderTarget(), recordedBackBuffer());
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->BeginScene(), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(device->EndScene(), D3DERR_INVALIDCALL);
}

TEST_F(FakesTest, ReportsWhatWasNeverReleasedAndReleasesTooMany) {
    IDirect3DTexture9* kept = nullptr;
    IDirect3DTexture9* overReleased = nullptr;
    device->CreateTexture(4, 4, 1, 0, D3DFMT_A32B32G32R32F, D3DPOOL_MANAGED, &kept, nullptr);
    device->CreateTexture(4, 4, 1, 0, D3DFMT_A32B32G32R32F, D3DPOOL_MANAGED, &overReleased, nullptr);
    overReleased->Release();
    overReleased->Release();
    EXPECT_EQ(recordingFaults(), Lines{"texture2 released once more than referenced"});
    expectedLeaks = {"texture1 (1)"};
    clearRecordingFaults();
}

TEST_F(FakesTest, QuitComesAfterThePostedMessages) {
    PostQuitMessage(3);
    fakePostMessage(mainWindow, WM_KEYDOWN, 'A', 0);
    MSG message = {};
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, (UINT)WM_KEYDOWN);
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, (UINT)WM_QUIT);
    EXPECT_EQ(message.wParam, 3u);
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
}

}  // namespace
