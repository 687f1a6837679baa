// Render targets into memory (GetRenderTargetData) and into files
// (D3DXSaveSurfaceToFileA) on the real device, the files read back by
// libpng and as PFM readers read them: channels, rows, values above 1, and
// what a write that fails leaves behind.
#include <sys/stat.h>

#include "tests/gl/device_test_support.h"
#include "tests/support/image_files.h"
#include "tests/support/temporary_directory.h"

using namespace tovu::test;

namespace {

class SaveTest : public DeviceTest {
protected:
    // A surface in system memory of target's size and format with target's
    // pixels in it.
    IDirect3DSurface9* copyOf(IDirect3DSurface9* target) {
        D3DSURFACE_DESC desc = {};
        target->GetDesc(&desc);
        IDirect3DSurface9* copy = nullptr;
        EXPECT_EQ(D3D_OK, device_->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM,
                                                               &copy, nullptr));
        if (!copy) return nullptr;
        keep_.push_back(copy);
        EXPECT_EQ(D3D_OK, device_->GetRenderTargetData(target, copy));
        return copy;
    }

    IDirect3DSurface9* backBuffer() {
        IDirect3DSurface9* surface = nullptr;
        device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &surface);
        keep_.push_back(surface);
        return surface;
    }

    TemporaryDirectory folder_;
};

// Four quarters of values that 8 bits hold exactly, each channel telling
// left from right or top from bottom.
const char* const kQuarters =
    "float4 main(float2 uv : TEXCOORD0) : COLOR {\n"
    "    return float4(uv.x < 0.5 ? 1.0 : 0.2, uv.y < 0.5 ? 0.6 : 0.0, 1.0, 0.2);\n"
    "}\n";

TEST_F(SaveTest, TheBackBufferBecomesAnRgbPngTopRowFirst) {
    IDirect3DSurface9* target = backBuffer();
    ASSERT_EQ(D3D_OK, device_->BeginScene());
    pass(target, pixelShader(kQuarters), kWidth, kHeight);
    ASSERT_EQ(D3D_OK, device_->EndScene());
    IDirect3DSurface9* copy = copyOf(target);
    ASSERT_NE(nullptr, copy);
    std::string path = folder_.pathOf("frame.png");
    ASSERT_EQ(D3D_OK, D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_PNG, copy, nullptr, nullptr));

    PngImage png;
    std::string why;
    ASSERT_TRUE(readPngFile(path, &png, &why)) << why;
    EXPECT_EQ(int(kWidth), png.width);
    EXPECT_EQ(int(kHeight), png.height);
    EXPECT_EQ(3, png.channels) << "X8R8G8B8 has no alpha to keep";
    const struct {
        int x, y;
        uint8_t r, g, b;
    } expected[] = {{0, 0, 255, 153, 255},    {1279, 0, 51, 153, 255},   {0, 1023, 255, 0, 255},
                    {1279, 1023, 51, 0, 255}, {639, 511, 255, 153, 255}, {640, 512, 51, 0, 255}};
    for (const auto& e : expected) {
        const uint8_t* p = &png.bytes[(size_t(e.y) * png.width + e.x) * 3];
        EXPECT_EQ(e.r, p[0]) << e.x << "," << e.y;
        EXPECT_EQ(e.g, p[1]) << e.x << "," << e.y;
        EXPECT_EQ(e.b, p[2]) << e.x << "," << e.y;
    }
}

TEST_F(SaveTest, AFloatTargetBecomesAFourChannelPfmBottomRowFirst) {
    IDirect3DTexture9* texture = nullptr;
    IDirect3DSurface9* target = nullptr;
    makeTarget(8, 4, D3DFMT_A32B32G32R32F, &texture, &target);
    ASSERT_EQ(D3D_OK, device_->BeginScene());
    pass(target,
         pixelShader("float4 main(float2 uv : TEXCOORD0) : COLOR {\n"
                     "    return float4(uv.y < 0.5 ? 2.5 : -1.0, 0.125, 1.0e6, uv.x < 0.5 ? 0.0 : 3.0);\n"
                     "}\n"),
         8, 4);
    ASSERT_EQ(D3D_OK, device_->EndScene());
    IDirect3DSurface9* copy = copyOf(target);
    ASSERT_NE(nullptr, copy);
    std::string path = folder_.pathOf("scene.pfm");
    ASSERT_EQ(D3D_OK, D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_PFM, copy, nullptr, nullptr));

    PfmImage pfm;
    std::string why;
    ASSERT_TRUE(readPfmFile(path, &pfm, &why)) << why;
    EXPECT_EQ("PF4", pfm.type);
    EXPECT_EQ(8, pfm.width);
    EXPECT_EQ(4, pfm.height);
    EXPECT_EQ(-1.0, pfm.scale);
    // The file's first row is the picture's bottom row.
    const float bottomLeft[4] = {-1.0f, 0.125f, 1.0e6f, 0.0f};
    const float topRight[4] = {2.5f, 0.125f, 1.0e6f, 3.0f};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(bottomLeft[c], pfm.values[size_t(c)]) << "channel " << c;
        EXPECT_EQ(topRight[c], pfm.values[(size_t(3) * 8 + 7) * 4 + size_t(c)]) << "channel " << c;
    }
}

TEST_F(SaveTest, RefusesWhatItCannotWrite) {
    IDirect3DTexture9* texture = nullptr;
    IDirect3DSurface9* floatTarget = nullptr;
    makeTarget(8, 4, D3DFMT_A32B32G32R32F, &texture, &floatTarget);
    IDirect3DSurface9* eightBit = copyOf(backBuffer());
    IDirect3DSurface9* floats = copyOf(floatTarget);
    const RECT outside = {0, 0, LONG(kWidth) + 1, 4};
    const RECT empty = {4, 4, 4, 8};
    const RECT inside = {2, 1, 6, 3};
    const struct {
        const char* what;
        D3DXIMAGE_FILEFORMAT format;
        IDirect3DSurface9* surface;
        const RECT* rect;
        HRESULT expected;
    } cases[] = {
        {"a render target not copied into memory", D3DXIFF_PNG, backBuffer(), nullptr, D3DERR_INVALIDCALL},
        {"PNG of floats", D3DXIFF_PNG, floats, nullptr, D3DERR_INVALIDCALL},
        {"PFM of bytes", D3DXIFF_PFM, eightBit, nullptr, D3DERR_INVALIDCALL},
        {"a format this subset does not write", D3DXIFF_BMP, eightBit, nullptr, D3DERR_INVALIDCALL},
        {"a rectangle outside the surface", D3DXIFF_PNG, eightBit, &outside, D3DERR_INVALIDCALL},
        {"an empty rectangle", D3DXIFF_PNG, eightBit, &empty, D3DERR_INVALIDCALL},
        {"no surface", D3DXIFF_PNG, nullptr, nullptr, D3DERR_INVALIDCALL},
        {"part of the floats", D3DXIFF_PFM, floats, &inside, D3D_OK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = folder_.pathOf("refused");
        EXPECT_EQ(c.expected, D3DXSaveSurfaceToFileA(path.c_str(), c.format, c.surface, nullptr, c.rect));
        EXPECT_EQ(c.expected == D3D_OK ? std::vector<std::string>{"refused"} : std::vector<std::string>{},
                  filesIn(folder_.path()));
        folder_.removeFile("refused");
    }
    PfmImage part;
    std::string why;
    EXPECT_EQ(D3D_OK,
              D3DXSaveSurfaceToFileA(folder_.pathOf("part.pfm").c_str(), D3DXIFF_PFM, floats, nullptr, &inside));
    ASSERT_TRUE(readPfmFile(folder_.pathOf("part.pfm"), &part, &why)) << why;
    EXPECT_EQ(4, part.width);
    EXPECT_EQ(2, part.height);
}

TEST_F(SaveTest, AWriteThatFailsSaysWhyAndLeavesNoFile) {
    IDirect3DSurface9* copy = copyOf(backBuffer());
    folder_.writeFile("a-file", "not a folder");
    const struct {
        const char* what;
        std::string path;
        HRESULT expected;
    } cases[] = {
        {"a folder that does not exist", folder_.pathOf("missing/frame.png"), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)},
        {"a file where a folder should be", folder_.pathOf("a-file/frame.png"),
         HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)},
        {"a folder where the file should be", folder_.path(), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)},
        {"a device that is always full", "/dev/full", HRESULT_FROM_WIN32(ERROR_DISK_FULL)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.expected, D3DXSaveSurfaceToFileA(c.path.c_str(), D3DXIFF_PNG, copy, nullptr, nullptr));
        EXPECT_EQ(std::vector<std::string>{"a-file"}, filesIn(folder_.path())) << "nothing half written is left";
    }
    struct stat device = {};
    ASSERT_EQ(0, stat("/dev/full", &device));
    EXPECT_TRUE(S_ISCHR(device.st_mode)) << "a device is written into, never replaced";
}

TEST_F(SaveTest, ASecondSaveReplacesTheFileWhole) {
    IDirect3DSurface9* target = backBuffer();
    std::string path = folder_.pathOf("frame.png");
    folder_.writeFile("frame.png", std::string(10 << 20, 'x'));
    ASSERT_EQ(D3D_OK, device_->BeginScene());
    pass(target, pixelShader(kQuarters), kWidth, kHeight);
    ASSERT_EQ(D3D_OK, device_->EndScene());
    ASSERT_EQ(D3D_OK, D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_PNG, copyOf(target), nullptr, nullptr));
    PngImage png;
    std::string why;
    EXPECT_TRUE(readPngFile(path, &png, &why)) << why;
    EXPECT_EQ(std::vector<std::string>{"frame.png"}, filesIn(folder_.path()));
}

}  // namespace
