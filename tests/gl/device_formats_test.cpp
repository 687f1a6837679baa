// Every row of the format table, through the public calls: what each format
// may be created as, and, for the textures, what a shader samples after
// D3DXFillTexture wrote four known texels, as Direct3D 9 documents the
// format's storage.
#include <cmath>
#include <map>

#include "gfx/common/d3d9_rules.h"
#include "gfx/gl/format_table.h"
#include "tests/gl/device_test_support.h"

namespace {

constexpr UINT kTexels = 4;

// What the fill callback hands texel x: values outside [0, 1] included, so
// that the clamp of the normalised formats shows.
const float kFilled[kTexels][4] = {
    {-0.5f, 1.5f, 0.25f, 0.0f},
    {0.2f, 0.4f, 0.6f, 0.8f},
    {1.0f / 3.0f, 0.5f, 0.75f, 1.0f},
    {1.0f, 0.0f, 0.001f, 0.999f},
};

VOID WINAPI fillKnownTexels(D3DXVECTOR4* out, const D3DXVECTOR2* centre, const D3DXVECTOR2*, LPVOID) {
    const float* value = kFilled[int(centre->x * kTexels)];
    *out = {value[0], value[1], value[2], value[3]};
}

float unorm(float value, float maximum) {
    float clamped = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    return std::round(clamped * maximum) / maximum;
}

// What a shader reads of a filled texel, by the format's documented
// storage: 32-bit floats kept as they are; A8R8G8B8 eight bits a channel;
// X8R8G8B8 the same with alpha read as 1; L16 one 16-bit luminance read as
// (L, L, L, 1).
using Expectation = void (*)(const float in[4], float out[4]);
const std::map<D3DFORMAT, Expectation> kSampled = {
    {D3DFMT_A32B32G32R32F,
     [](const float in[4], float out[4]) {
         for (int c = 0; c < 4; ++c) out[c] = in[c];
     }},
    {D3DFMT_A8R8G8B8,
     [](const float in[4], float out[4]) {
         for (int c = 0; c < 4; ++c) out[c] = unorm(in[c], 255);
     }},
    {D3DFMT_X8R8G8B8,
     [](const float in[4], float out[4]) {
         for (int c = 0; c < 3; ++c) out[c] = unorm(in[c], 255);
         out[3] = 1.0f;
     }},
    {D3DFMT_L16,
     [](const float in[4], float out[4]) {
         out[0] = out[1] = out[2] = unorm(in[0], 65535);
         out[3] = 1.0f;
     }},
};

// Bytes of one texel as GL takes it in the row's upload format and type.
UINT uploadBytes(GLenum format, GLenum type) {
    switch (type) {
    case GL_UNSIGNED_INT_8_8_8_8_REV:
    case GL_UNSIGNED_INT_24_8: return 4;  // packed: one word a texel
    default: break;
    }
    UINT components = format == GL_RGBA || format == GL_BGRA ? 4 : format == GL_RG ? 2 : 1;
    UINT size = type == GL_FLOAT || type == GL_UNSIGNED_INT ? 4 : type == GL_UNSIGNED_SHORT ? 2 : 1;
    return components * size;
}

class FormatTableTest : public DeviceTest {
protected:
    HRESULT create(D3DFORMAT format, DWORD usage, D3DPOOL pool) {
        IDirect3DTexture9* texture = nullptr;
        HRESULT result = device_->CreateTexture(kTexels, 1, 1, usage, format, pool, &texture, nullptr);
        if (texture) texture->Release();
        return result;
    }

    // The four texels as a point-sampling shader reads them.
    std::vector<float> sampledAfterFill(D3DFORMAT format) {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(D3D_OK, device_->CreateTexture(kTexels, 1, 1, 0, format, D3DPOOL_MANAGED, &texture, nullptr));
        if (!texture) return {};
        keep_.push_back(texture);
        EXPECT_EQ(D3D_OK, D3DXFillTexture(texture, fillKnownTexels, nullptr));
        IDirect3DTexture9* target = nullptr;
        IDirect3DSurface9* surface = nullptr;
        makeTarget(kTexels, 1, D3DFMT_A32B32G32R32F, &target, &surface);
        IDirect3DPixelShader9* shader = pixelShader(
            "sampler2D s : register(s0);\n"
            "float4 main(float2 uv : TEXCOORD0) : COLOR { return tex2D(s, uv); }\n");
        if (!shader || !surface) return {};
        device_->SetTexture(0, texture);
        device_->BeginScene();
        pass(surface, shader, kTexels, 1);
        device_->EndScene();
        device_->SetTexture(0, nullptr);
        return pixelsOf(surface);
    }
};

TEST_F(FormatTableTest, EveryRowIsCreatedAsItsUsesSayAndAFilledTextureReadsAsTheFormatStoresIt) {
    for (const GlFormat& row : glFormatRows()) {
        SCOPED_TRACE("D3DFORMAT " + std::to_string(row.format));
        EXPECT_EQ(row.bytesPerTexel, uploadBytes(row.pixelFormat, row.pixelType));
        EXPECT_EQ(row.hasStencil, depthFormatHasStencil(row.format));
        const bool texture = row.uses & kFormatTexture, renderTarget = row.uses & kFormatRenderTarget;
        EXPECT_EQ(texture ? D3D_OK : D3DERR_INVALIDCALL, create(row.format, 0, D3DPOOL_MANAGED));
        EXPECT_EQ(renderTarget ? D3D_OK : D3DERR_INVALIDCALL,
                  create(row.format, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT));
        if (!texture) continue;
        ASSERT_NE(row.storeTexel, nullptr) << "a texture format that a fill cannot write";
        auto expectation = kSampled.find(row.format);
        ASSERT_NE(expectation, kSampled.end()) << "no documented storage for this format in the test";
        std::vector<float> sampled = sampledAfterFill(row.format);
        ASSERT_EQ(sampled.size(), size_t(kTexels) * 4);
        for (UINT x = 0; x < kTexels; ++x) {
            float expected[4];
            expectation->second(kFilled[x], expected);
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(expected[c], sampled[x * 4 + c], 1e-6f) << "texel " << x << ", channel " << c;
        }
    }
    // A format the table does not hold is no texture at all.
    EXPECT_EQ(D3DERR_INVALIDCALL, create(D3DFMT_UNKNOWN, 0, D3DPOOL_MANAGED));
}

}  // namespace
