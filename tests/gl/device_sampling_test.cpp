// How samplers read: address modes in u, v and w, point against linear
// filtering, the mip filter on the L16 volume's full chain and its
// (L, L, L, 1) reads.
#include <cmath>

#include "tests/gl/device_test_support.h"

namespace {

constexpr int kTexels = 4;  // source textures are 4 texels along the tested axis
constexpr UINT kSpan = 16;  // destination pixels for coordinates -2 .. 2

// The texel a point sample lands on, by Direct3D 9's address rules; -1 for
// the border colour.
int addressedTexel(DWORD mode, int texel, int n) {
    switch (mode) {
    case D3DTADDRESS_WRAP: return ((texel % n) + n) % n;
    case D3DTADDRESS_MIRROR: {
        int m = ((texel % (2 * n)) + 2 * n) % (2 * n);
        return m < n ? m : 2 * n - 1 - m;
    }
    case D3DTADDRESS_CLAMP: return texel < 0 ? 0 : (texel >= n ? n - 1 : texel);
    case D3DTADDRESS_BORDER: return texel < 0 || texel >= n ? -1 : texel;
    case D3DTADDRESS_MIRRORONCE: {
        int mirrored = texel < 0 ? -texel - 1 : texel;
        return mirrored >= n ? n - 1 : mirrored;
    }
    }
    return -2;
}

class DeviceSamplingTest : public DeviceTest {
protected:
    // A 4 x 4 float texture whose texel (i, j) holds (i, j, 0, 1).
    IDirect3DTexture9* indexTexture(UINT width = kTexels, UINT height = kTexels) {
        IDirect3DTexture9* texture = nullptr;
        IDirect3DSurface9* surface = nullptr;
        makeTarget(width, height, D3DFMT_A32B32G32R32F, &texture, &surface);
        IDirect3DPixelShader9* shader =
            pixelShader("float4 main(float2 vpos : VPOS) : COLOR { return float4(vpos, 0, 1); }\n");
        if (!shader) return nullptr;
        device_->BeginScene();
        pass(surface, shader, width, height);
        device_->EndScene();
        return texture;
    }

    // A volume filled by a texture shader, its full chain when levels is 0.
    IDirect3DVolumeTexture9* filledVolume(UINT size, UINT levels, const char* body) {
        IDirect3DVolumeTexture9* volume = nullptr;
        EXPECT_EQ(D3D_OK, device_->CreateVolumeTexture(size, size, size, levels, 0, D3DFMT_L16, D3DPOOL_MANAGED,
                                                       &volume, nullptr));
        if (!volume) return nullptr;
        keep_.push_back(volume);
        std::string hlsl = std::string("float4 main(float3 p : POSITION, float3 s : PSIZE) : COLOR { ") + body + " }\n";
        std::vector<DWORD> code = compileHlsl(hlsl, "main", "tx_1_0");
        ID3DXTextureShader* textureShader = nullptr;
        if (code.empty() || FAILED(D3DXCreateTextureShader(code.data(), &textureShader))) {
            ADD_FAILURE() << "no texture shader";
            return nullptr;
        }
        EXPECT_EQ(D3D_OK, D3DXFillVolumeTextureTX(volume, textureShader));
        textureShader->Release();
        return volume;
    }

    std::vector<float> sampleAcross(IDirect3DBaseTexture9* texture, const char* lookup, UINT width, UINT height,
                                    float from, float to) {
        IDirect3DPixelShader9* shader =
            pixelShader(std::string("sampler2D flat : register(s0);\n"
                                    "sampler3D volume : register(s1);\n"
                                    "float4 main(float2 uv : TEXCOORD0) : COLOR { return ") +
                        lookup + "; }\n");
        if (!shader) return {};
        IDirect3DTexture9* target = nullptr;
        IDirect3DSurface9* surface = nullptr;
        makeTarget(width, height, D3DFMT_A32B32G32R32F, &target, &surface);
        DWORD stage = texture->GetType() == D3DRTYPE_VOLUMETEXTURE ? 1 : 0;
        device_->SetTexture(stage, texture);
        device_->BeginScene();
        pass(surface, shader, width, height, from, from, to, to);
        device_->EndScene();
        device_->SetTexture(stage, nullptr);
        return pixelsOf(surface);
    }
};

TEST_F(DeviceSamplingTest, AddressModesPlaceEveryCoordinateFromMinusTwoToTwo) {
    IDirect3DTexture9* flat = indexTexture();
    IDirect3DVolumeTexture9* volume = filledVolume(kTexels, 1, "return p.z;");
    ASSERT_TRUE(flat && volume);
    const D3DCOLOR border = D3DCOLOR_ARGB(0xFF, 0x20, 0x40, 0x80);
    struct Case {
        D3DSAMPLERSTATETYPE axis;
        DWORD mode;
    };
    const Case cases[] = {
        {D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP},       {D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR},
        {D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP},      {D3DSAMP_ADDRESSU, D3DTADDRESS_BORDER},
        {D3DSAMP_ADDRESSU, D3DTADDRESS_MIRRORONCE}, {D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP},
        {D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR},     {D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP},
        {D3DSAMP_ADDRESSW, D3DTADDRESS_WRAP},       {D3DSAMP_ADDRESSW, D3DTADDRESS_MIRROR},
        {D3DSAMP_ADDRESSW, D3DTADDRESS_CLAMP},      {D3DSAMP_ADDRESSW, D3DTADDRESS_MIRRORONCE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.axis) + " mode " + std::to_string(c.mode));
        bool w = c.axis == D3DSAMP_ADDRESSW;
        DWORD sampler = w ? 1 : 0;
        device_->SetSamplerState(sampler, c.axis, c.mode);
        device_->SetSamplerState(sampler, D3DSAMP_BORDERCOLOR, border);
        // The other axes sample inside, at texel 2.
        const char* lookup = c.axis == D3DSAMP_ADDRESSU   ? "tex2D(flat, float2(uv.x, 0.625))"
                             : c.axis == D3DSAMP_ADDRESSV ? "tex2D(flat, float2(0.625, uv.x))"
                                                          : "tex3D(volume, float3(0.625, 0.625, uv.x))";
        std::vector<float> rgba =
            sampleAcross(w ? static_cast<IDirect3DBaseTexture9*>(volume) : flat, lookup, kSpan, 1, -2.0f, 2.0f);
        ASSERT_EQ(size_t(kSpan) * 4, rgba.size());
        for (UINT i = 0; i < kSpan; ++i) {
            // Pixel i samples at (i + 0.5) / 4 - 2: a texel centre.
            int texel = int(std::floor((float(i) + 0.5f) / 4.0f * kTexels)) - 2 * kTexels;
            int expected = addressedTexel(c.mode, texel, kTexels);
            const float* p = &rgba[i * 4];
            if (expected < 0) {
                EXPECT_NEAR(0x20 / 255.0f, p[0], 1e-3) << "pixel " << i << " should be the border";
                EXPECT_NEAR(0x80 / 255.0f, p[2], 1e-3) << "pixel " << i << " should be the border";
            } else if (w) {
                // L16 slice k holds (k + 0.5) / 4.
                EXPECT_NEAR((expected + 0.5f) / kTexels, p[0], 1e-4) << "pixel " << i;
            } else {
                EXPECT_EQ(float(expected), c.axis == D3DSAMP_ADDRESSU ? p[0] : p[1]) << "pixel " << i;
                EXPECT_EQ(2.0f, c.axis == D3DSAMP_ADDRESSU ? p[1] : p[0]) << "pixel " << i;
            }
        }
        device_->SetSamplerState(sampler, c.axis, D3DTADDRESS_WRAP);
    }
}

TEST_F(DeviceSamplingTest, LinearFilteringBlendsWherePointAndNoneTakeTheNearestTexel) {
    IDirect3DTexture9* flat = indexTexture(2, 1);  // texel values 0 and 1
    ASSERT_NE(nullptr, flat);
    struct Case {
        DWORD filter;
        float expected[4];
    };
    // Pixel i samples u = (i + 0.5) / 4; linear blends with the wrapped
    // neighbour at the edges.
    const Case cases[] = {
        {D3DTEXF_NONE, {0, 0, 1, 1}}, {D3DTEXF_POINT, {0, 0, 1, 1}}, {D3DTEXF_LINEAR, {0.25f, 0.25f, 0.75f, 0.75f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE("filter " + std::to_string(c.filter));
        setFilters(device_, 0, c.filter);
        std::vector<float> rgba = sampleAcross(flat, "tex2D(flat, uv)", 4, 1, 0.0f, 1.0f);
        ASSERT_EQ(16u, rgba.size());
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(c.expected[i], rgba[i * 4], 1.0 / 256) << "pixel " << i;
    }
}

TEST_F(DeviceSamplingTest, L16VolumeHasSevenLevelsReadAsLLL1AndMipNoneKeepsTheBaseLevel) {
    // Every texel holds its level's texel size: 1/64 at level 0 ... 1 at 6.
    IDirect3DVolumeTexture9* volume = filledVolume(64, 0, "return s.x;");
    ASSERT_NE(nullptr, volume);
    ASSERT_EQ(7u, volume->GetLevelCount());
    D3DVOLUME_DESC desc = {};
    ASSERT_EQ(D3D_OK, volume->GetLevelDesc(6, &desc));
    EXPECT_EQ(1u, desc.Width);
    EXPECT_EQ(1u, desc.Depth);
    EXPECT_EQ(D3DFMT_L16, desc.Format);
    EXPECT_EQ(D3DERR_INVALIDCALL, volume->GetLevelDesc(7, &desc));
    struct Case {
        UINT targetSize;  // the whole volume across it: 64 / size texels per pixel
        DWORD mipFilter;
        float expected;
    };
    const Case cases[] = {{1, D3DTEXF_NONE, 1.0f / 64},
                          {1, D3DTEXF_POINT, 1.0f},
                          {8, D3DTEXF_POINT, 1.0f / 8},
                          {64, D3DTEXF_POINT, 1.0f / 64},
                          {8, D3DTEXF_NONE, 1.0f / 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE("target " + std::to_string(c.targetSize) + " mip filter " + std::to_string(c.mipFilter));
        device_->SetSamplerState(1, D3DSAMP_MIPFILTER, c.mipFilter);
        std::vector<float> rgba =
            sampleAcross(volume, "tex3D(volume, float3(uv, 0.5))", c.targetSize, c.targetSize, 0.0f, 1.0f);
        ASSERT_FALSE(rgba.empty());
        const float* p = &rgba[(rgba.size() / 4 / 2) * 4];
        EXPECT_NEAR(c.expected, p[0], 1e-4);
        EXPECT_EQ(p[0], p[1]);
        EXPECT_EQ(p[0], p[2]);
        EXPECT_EQ(1.0f, p[3]);
    }
}

}  // namespace
