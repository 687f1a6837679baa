// The D3DX fills and the compiler's output on a real device: the noise fill
// with the program's own generator, the texture shader's texel centres on
// every level of the L16 chain, two loads in a row, and Direct3D 9 idioms of
// the fixtures rendered by a real draw.
#include <cmath>
#include <string>
#include <vector>

#include "gfx/gl/test_readback.h"
#include "resources/noise_generator.h"
#include "tests/gl/device_test_support.h"

namespace {

constexpr NoiseGenerator kSeeds = {1, 234567, 890123};

// What an L16 texel holds for v, read back as a float.
float l16(float v) {
    float clamped = v < 0 ? 0 : (v > 1 ? 1 : v);
    return float(std::lround(clamped * 65535.0f)) / 65535.0f;
}

std::vector<DWORD> compileFixture(const char* file, const char* entry, const char* profile) {
    std::string path = std::string(TOVU_SHADER_DIR) + "/" + file;
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* messages = nullptr;
    HRESULT result = D3DXCompileShaderFromFileA(path.c_str(), nullptr, nullptr, entry, profile,
                                                D3DXSHADER_OPTIMIZATION_LEVEL3 | D3DXSHADER_PREFER_FLOW_CONTROL, &code,
                                                &messages, nullptr);
    std::vector<DWORD> words;
    if (result == D3D_OK && code) {
        const DWORD* begin = static_cast<const DWORD*>(code->GetBufferPointer());
        words.assign(begin, begin + code->GetBufferSize() / sizeof(DWORD));
    } else {
        ADD_FAILURE() << file << " " << entry << ": "
                      << (messages ? static_cast<const char*>(messages->GetBufferPointer()) : "(no messages)");
    }
    if (code) code->Release();
    if (messages) messages->Release();
    return words;
}

// A texture shader whose body sees p (POSITION) and s (PSIZE).
std::vector<DWORD> textureShaderCode(const std::string& body) {
    return compileHlsl("float4 main(float3 p : POSITION, float3 s : PSIZE) : COLOR { " + body + " }\n", "main",
                       "tx_1_0");
}

class D3DXFillTest : public DeviceTest {
protected:
    IDirect3DTexture9* texture(UINT width, UINT height, UINT levels) {
        IDirect3DTexture9* created = nullptr;
        EXPECT_EQ(D3D_OK, device_->CreateTexture(width, height, levels, 0, D3DFMT_A32B32G32R32F, D3DPOOL_MANAGED,
                                                 &created, nullptr));
        if (created) keep_.push_back(created);
        return created;
    }

    IDirect3DVolumeTexture9* volume(UINT size) { return volume(size, size, size, 0); }
    IDirect3DVolumeTexture9* volume(UINT width, UINT height, UINT depth, UINT levels, D3DFORMAT format = D3DFMT_L16) {
        IDirect3DVolumeTexture9* created = nullptr;
        EXPECT_EQ(D3D_OK, device_->CreateVolumeTexture(width, height, depth, levels, 0, format, D3DPOOL_MANAGED,
                                                       &created, nullptr));
        if (created) keep_.push_back(created);
        return created;
    }

    // Creates the texture shader from code and fills target with it, as a
    // load does; false when any step fails.
    bool fill(IDirect3DVolumeTexture9* target, const std::vector<DWORD>& code) {
        ID3DXTextureShader* shader = nullptr;
        if (!target || code.empty() || D3DXCreateTextureShader(code.data(), &shader) != D3D_OK) return false;
        HRESULT result = D3DXFillVolumeTextureTX(target, shader);
        shader->Release();
        return result == D3D_OK;
    }

    std::vector<float> level(IDirect3DBaseTexture9* texture, UINT level) {
        std::vector<float> rgba;
        EXPECT_TRUE(readTextureLevel(texture, level, &rgba));
        return rgba;
    }

    // A render target whose texel (x, y) holds what shader returns there.
    IDirect3DTexture9* drawnTexture(UINT width, UINT height, const std::string& shader) {
        IDirect3DTexture9* target = nullptr;
        IDirect3DSurface9* surface = nullptr;
        makeTarget(width, height, D3DFMT_A32B32G32R32F, &target, &surface);
        IDirect3DPixelShader9* pixels = pixelShader(shader);
        if (!target || !pixels) return nullptr;
        device_->BeginScene();
        pass(surface, pixels, width, height);
        device_->EndScene();
        return target;
    }

    // Draws shader over a new width x height target and reads it back.
    std::vector<float> render(IDirect3DPixelShader9* shader, UINT width, UINT height) {
        IDirect3DTexture9* target = nullptr;
        IDirect3DSurface9* surface = nullptr;
        makeTarget(width, height, D3DFMT_A32B32G32R32F, &target, &surface);
        if (!shader || !surface) return {};
        device_->BeginScene();
        pass(surface, shader, width, height);
        device_->EndScene();
        return pixelsOf(surface);
    }

    IDirect3DPixelShader9* shaderFrom(const std::vector<DWORD>& code) {
        IDirect3DPixelShader9* shader = nullptr;
        if (code.empty()) return nullptr;
        EXPECT_EQ(D3D_OK, device_->CreatePixelShader(code.data(), &shader));
        if (shader) keep_.push_back(shader);
        return shader;
    }

    // Pixel x of a width x 1 target samples the volume at u = (x + 0.5) / width
    // in the middle of v and w.
    std::vector<float> sampleVolumeAcross(IDirect3DVolumeTexture9* sampled, UINT width) {
        if (!sampleAcross_)
            sampleAcross_ = pixelShader(
                "sampler3D Volume : register(s2);\n"
                "float4 main(float2 uv : TEXCOORD0) : COLOR {\n"
                "    return tex3D(Volume, float3(uv.x, 0.5, 0.5));\n"
                "}\n");
        device_->SetTexture(2, sampled);
        std::vector<float> rgba = render(sampleAcross_, width, 1);
        device_->SetTexture(2, nullptr);
        return rgba;
    }

    void TearDown() override {
        noiseGenerator = kSeeds;
        DeviceTest::TearDown();
    }

    IDirect3DPixelShader9* sampleAcross_ = nullptr;
};

TEST_F(D3DXFillTest, NoiseFillPutsFourConsecutiveDrawsInEachTexelRowByRowAndTheNextFillContinues) {
    // The reference: the generator's first two builds, straight from it.
    noiseGenerator = kSeeds;
    std::vector<float> draws(2 * 64 * 64 * 4);
    for (float& draw : draws) draw = nextNoiseValue();
    const NoiseGenerator afterTwoBuilds = noiseGenerator;

    noiseGenerator = kSeeds;
    IDirect3DTexture9* first = texture(64, 64, 1);
    IDirect3DTexture9* second = texture(64, 64, 1);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(D3D_OK, D3DXFillTexture(first, fillNoiseTexel, nullptr));
    ASSERT_EQ(D3D_OK, D3DXFillTexture(second, fillNoiseTexel, nullptr));
    // 4,096 calls per fill, no more, no fewer.
    EXPECT_EQ(afterTwoBuilds.acc, noiseGenerator.acc);
    EXPECT_EQ(afterTwoBuilds.inc, noiseGenerator.inc);
    EXPECT_EQ(afterTwoBuilds.drift, noiseGenerator.drift);

    std::vector<float> one = level(first, 0), two = level(second, 0);
    ASSERT_EQ(size_t(64 * 64 * 4), one.size());
    ASSERT_EQ(one.size(), two.size());
    // Texel (0, 0) takes draws 1-4 and texel (1, 0) draws 5-8.
    EXPECT_EQ(std::vector<float>(draws.begin(), draws.begin() + 4), std::vector<float>(one.begin(), one.begin() + 4));
    EXPECT_EQ(std::vector<float>(draws.begin() + 4, draws.begin() + 8),
              std::vector<float>(one.begin() + 4, one.begin() + 8));
    EXPECT_FLOAT_EQ(9.15530109e-05f, one[0]);
    EXPECT_FLOAT_EQ(8.91115982e-03f, one[4]);
    size_t wrongFirst = 0, wrongSecond = 0;
    for (size_t i = 0; i < one.size(); ++i) {
        wrongFirst += one[i] != draws[i];
        wrongSecond += two[i] != draws[one.size() + i];
    }
    EXPECT_EQ(0u, wrongFirst) << "values of the first build out of place";
    EXPECT_EQ(0u, wrongSecond) << "values of the second build out of place";
    EXPECT_FLOAT_EQ(-0.792025089f, two[0]);
}

TEST_F(D3DXFillTest, FillTextureHandsEveryTexelOfEveryLevelItsCentreAndSize) {
    IDirect3DTexture9* chain = texture(4, 2, 0);  // 4 x 2, 2 x 1, 1 x 1
    ASSERT_NE(nullptr, chain);
    ASSERT_EQ(3u, chain->GetLevelCount());
    auto centreAndSize = [](D3DXVECTOR4* out, const D3DXVECTOR2* centre, const D3DXVECTOR2* size, LPVOID data) {
        ++*static_cast<int*>(data);
        *out = {centre->x, centre->y, size->x, size->y};
    };
    int calls = 0;
    ASSERT_EQ(D3D_OK, D3DXFillTexture(chain, centreAndSize, &calls));
    EXPECT_EQ(8 + 2 + 1, calls);
    for (UINT l = 0; l < 3; ++l) {
        UINT width = 4 >> l, height = 2 >> l ? 2 >> l : 1;
        std::vector<float> rgba = level(chain, l);
        ASSERT_EQ(size_t(width) * height * 4, rgba.size());
        for (UINT y = 0; y < height; ++y) {
            for (UINT x = 0; x < width; ++x) {
                const float* t = &rgba[(y * width + x) * 4];
                SCOPED_TRACE("level " + std::to_string(l) + " texel " + std::to_string(x) + "," + std::to_string(y));
                EXPECT_EQ((x + 0.5f) / width, t[0]);
                EXPECT_EQ((y + 0.5f) / height, t[1]);
                EXPECT_EQ(1.0f / width, t[2]);
                EXPECT_EQ(1.0f / height, t[3]);
            }
        }
    }
}

TEST_F(D3DXFillTest, TextureShaderSeesEachTexelsCentreOnEveryLevelOfTheL16Chain) {
    // ts_position of the fixture returns its POSITION; L16 keeps x. The other
    // two axes show that rows and slices are not swapped or flipped.
    struct Case {
        const char* what;
        std::vector<DWORD> code;
        int axis;  // 0: i, 1: j, 2: k
    };
    const Case cases[] = {
        {"fixture ts_position (x)", compileFixture("texture_shader.fx", "ts_position", "tx_1_0"), 0},
        {"y", textureShaderCode("return p.y;"), 1},
        {"z", textureShaderCode("return float4(p.z, 0, 0, 1);"), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IDirect3DVolumeTexture9* filled = volume(64);
        ASSERT_TRUE(fill(filled, c.code));
        ASSERT_EQ(7u, filled->GetLevelCount());
        for (UINT l = 0; l < 7; ++l) {
            UINT n = 64 >> l;
            std::vector<float> rgba = level(filled, l);
            ASSERT_EQ(size_t(n) * n * n * 4, rgba.size());
            size_t wrong = 0;
            std::string firstWrong;
            for (UINT k = 0; k < n; ++k)
                for (UINT j = 0; j < n; ++j)
                    for (UINT i = 0; i < n; ++i) {
                        UINT index[3] = {i, j, k};
                        float expected = l16((index[c.axis] + 0.5f) / float(n));
                        float got = rgba[((size_t(k) * n + j) * n + i) * 4];
                        if (std::fabs(got - expected) <= 0.25f / 65535) continue;
                        if (!wrong++)
                            firstWrong = std::to_string(i) + "," + std::to_string(j) + "," + std::to_string(k) +
                                         " holds " + std::to_string(got) + ", not " + std::to_string(expected);
                    }
            EXPECT_EQ(0u, wrong) << "level " << l << ": texel " << firstWrong;
        }
        // The 1 x 1 x 1 level is the centre of the whole volume.
        EXPECT_EQ(l16(0.5f), level(filled, 6)[0]);
    }
}

// Sides that are not powers of two, each level its own: a float volume
// keeps all four components, so every texel's POSITION and PSIZE show.
TEST_F(D3DXFillTest, TextureShaderSeesCentresAndSizesOfEveryLevelOfAnOddSizedFloatVolume) {
    IDirect3DVolumeTexture9* odd = volume(3, 5, 7, 0, D3DFMT_A32B32G32R32F);  // 3x5x7, 1x2x3, 1x1x1
    ASSERT_TRUE(fill(odd, textureShaderCode("return float4(p, s.y);")));
    ASSERT_EQ(3u, odd->GetLevelCount());
    const UINT sizes[3][3] = {{3, 5, 7}, {1, 2, 3}, {1, 1, 1}};
    for (UINT l = 0; l < 3; ++l) {
        const UINT* n = sizes[l];
        std::vector<float> rgba = level(odd, l);
        ASSERT_EQ(size_t(n[0]) * n[1] * n[2] * 4, rgba.size());
        for (UINT k = 0; k < n[2]; ++k)
            for (UINT j = 0; j < n[1]; ++j)
                for (UINT i = 0; i < n[0]; ++i) {
                    const float* t = &rgba[((size_t(k) * n[1] + j) * n[0] + i) * 4];
                    // The fill scales by the reciprocal size, as the shader does.
                    const float expected[4] = {(i + 0.5f) * (1.0f / n[0]), (j + 0.5f) * (1.0f / n[1]),
                                               (k + 0.5f) * (1.0f / n[2]), 1.0f / n[1]};
                    EXPECT_EQ(std::vector<float>(expected, expected + 4), std::vector<float>(t, t + 4))
                        << "level " << l << " texel " << i << "," << j << "," << k;
                }
    }
}

// 512 rows of 64 slices are more than a 2D texture of llvmpipe's (16384)
// holds, so the fill goes in batches of slices.
TEST_F(D3DXFillTest, AVolumeTallerThanTheFillsAtlasIsFilledInBatches) {
    const UINT width = 2, height = 512, depth = 64;
    IDirect3DVolumeTexture9* tall = volume(width, height, depth, 1);
    ASSERT_TRUE(fill(tall, textureShaderCode("return p.z * 0.5 + p.y * 0.25;")));
    std::vector<float> rgba = level(tall, 0);
    ASSERT_EQ(size_t(width) * height * depth * 4, rgba.size());
    size_t wrong = 0;
    for (UINT k = 0; k < depth; ++k)
        for (UINT j = 0; j < height; ++j) {
            float expected = l16((k + 0.5f) / depth * 0.5f + (j + 0.5f) / height * 0.25f);
            for (UINT i = 0; i < width; ++i)
                if (std::fabs(rgba[((size_t(k) * height + j) * width + i) * 4] - expected) > 0.25f / 65535 && !wrong++)
                    ADD_FAILURE() << "texel " << i << "," << j << "," << k << " holds "
                                  << rgba[((size_t(k) * height + j) * width + i) * 4] << ", not " << expected;
        }
    EXPECT_EQ(0u, wrong);
}

// As the program's loads go: fill, draw frames with the volume bound, then
// the next load fills a new volume from a new shader and binds it in place.
TEST_F(D3DXFillTest, TwoLoadsInARowGiveTwoFillsThatTheFramesAfterEachSee) {
    const std::vector<DWORD> rising = textureShaderCode("return p.x;");
    const std::vector<DWORD> falling = textureShaderCode("return 1 - p.x;");
    IDirect3DVolumeTexture9* first = volume(8);
    ASSERT_TRUE(fill(first, rising));
    std::vector<float> seenFirst = sampleVolumeAcross(first, 8);
    IDirect3DVolumeTexture9* second = volume(8);
    ASSERT_TRUE(fill(second, falling));
    std::vector<float> seenSecond = sampleVolumeAcross(second, 8);
    // The same volume filled again, right after a draw that had it bound.
    device_->SetTexture(2, first);
    ASSERT_TRUE(fill(first, falling));
    std::vector<float> seenRefilled = sampleVolumeAcross(first, 8);
    ASSERT_EQ(32u, seenFirst.size());
    ASSERT_EQ(32u, seenSecond.size());
    ASSERT_EQ(32u, seenRefilled.size());
    for (UINT x = 0; x < 8; ++x) {
        float centre = (x + 0.5f) / 8;
        EXPECT_NEAR(l16(centre), seenFirst[x * 4], 1e-6) << "first load, pixel " << x;
        EXPECT_NEAR(l16(1 - centre), seenSecond[x * 4], 1e-6) << "second load, pixel " << x;
        EXPECT_NEAR(l16(1 - centre), seenRefilled[x * 4], 1e-6) << "refilled, pixel " << x;
    }
    // Each fill reached its own volume only.
    EXPECT_NEAR(l16(1 - 0.5f / 8), level(second, 0)[0], 1e-6);
    EXPECT_NEAR(l16(1 - 0.5f / 8), level(first, 0)[0], 1e-6);
}

// A fill of the texture shader that filled the volume before gets the same
// texels without drawing them; any other shader, size or format is filled
// anew, never given the texels of another fill.
TEST_F(D3DXFillTest, AFillGetsTheTexelsOfItsOwnShaderSizeAndFormat) {
    const std::vector<DWORD> rising = textureShaderCode("return p.x;");
    const std::vector<DWORD> falling = textureShaderCode("return 1 - p.x;");
    struct Case {
        const char* what;
        const std::vector<DWORD>* code;
        UINT size;
        D3DFORMAT format;
        bool falls;
    };
    const Case cases[] = {
        {"first fill", &rising, 8, D3DFMT_L16, false},     {"the same again", &rising, 8, D3DFMT_L16, false},
        {"another shader", &falling, 8, D3DFMT_L16, true}, {"the first shader after it", &rising, 8, D3DFMT_L16, false},
        {"another size", &rising, 4, D3DFMT_L16, false},   {"another format", &rising, 4, D3DFMT_A32B32G32R32F, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IDirect3DVolumeTexture9* filled = volume(c.size, c.size, c.size, 0, c.format);
        ASSERT_TRUE(fill(filled, *c.code));
        for (UINT l = 0; (c.size >> l) > 0; ++l) {
            UINT n = c.size >> l;
            std::vector<float> rgba = level(filled, l);
            ASSERT_EQ(size_t(n) * n * n * 4, rgba.size());
            for (UINT i = 0; i < n; ++i) {
                float x = (i + 0.5f) * (1.0f / n);
                float value = c.falls ? 1 - x : x;
                float expected = c.format == D3DFMT_L16 ? l16(value) : value;
                // Texel (i, n - 1, n - 1): the row and slice a fill reaches last.
                EXPECT_NEAR(expected, rgba[((size_t(n - 1) * n + (n - 1)) * n + i) * 4], 1e-6)
                    << "level " << l << " texel " << i;
            }
        }
    }
}

// era_idioms.fx: VPOS, an untyped sampler read with tex3D, tex2Dlod taps
// weighted by a static const array, half, an output struct.
TEST_F(D3DXFillTest, EraIdiomsRenderWhatTheirMathSays) {
    const UINT width = 1280;  // the shader steps one texel of a 1280-wide image
    // The scene image: 1 where x % 4 == 0, else 0, in every channel.
    IDirect3DTexture9* scene = drawnTexture(width, 1,
                                            "float4 main(float2 vpos : VPOS) : COLOR {\n"
                                            "    return fmod(vpos.x, 4) == 0 ? 1 : 0;\n"
                                            "}\n");
    IDirect3DVolumeTexture9* depths = volume(4);
    ASSERT_TRUE(scene && fill(depths, textureShaderCode("return p.z;")));
    IDirect3DPixelShader9* idioms = shaderFrom(compileFixture("era_idioms.fx", "ps_main", "ps_3_0"));
    ASSERT_NE(nullptr, idioms);
    device_->SetTexture(0, scene);
    device_->SetTexture(2, depths);
    std::vector<float> rgba = render(idioms, width, 1);
    device_->SetTexture(0, nullptr);
    device_->SetTexture(2, nullptr);
    ASSERT_EQ(size_t(width) * 4, rgba.size());
    const float blurred[4] = {0.5f, 0.25f, 0.0f, 0.25f};  // by x % 4: 0.25, 0.5, 0.25 over x-1, x, x+1
    size_t wrong = 0;
    for (UINT x = 0; x < width; ++x) {
        // w = frac(x / 64) picks slice (x % 64) / 16 of the 4 slices.
        float expected = blurred[x % 4] * l16(((x % 64) / 16 + 0.5f) / 4);
        for (int c = 0; c < 4; ++c) {
            if (std::fabs(rgba[x * 4 + c] - expected) > 1e-5f && wrong++ < 5)
                ADD_FAILURE() << "pixel " << x << " channel " << c << ": " << rgba[x * 4 + c] << ", not " << expected;
        }
    }
    EXPECT_EQ(0u, wrong);
}

// effect_file.fx: the texture and sampler_state declarations are gone,
// fixed is float, Time sits in c0 and Tint in the lowest free register c1,
// and its initial value is the effect's business, not the device's.
TEST_F(D3DXFillTest, AnEffectFilesPixelShaderReadsItsRegistersAndItsSampler) {
    IDirect3DTexture9* noise =
        drawnTexture(4, 4, "float4 main(float2 vpos : VPOS) : COLOR { return float4(vpos, 0, 1); }\n");
    IDirect3DPixelShader9* effect = shaderFrom(compileFixture("effect_file.fx", "ps_main", "ps_3_0"));
    ASSERT_TRUE(noise && effect);
    const float constants[2][4] = {{0.25f, 0, 0, 0}, {1.0f, 0.5f, 2.0f, 1.0f}};
    device_->SetPixelShaderConstantF(0, constants[0], 2);
    device_->SetTexture(1, noise);
    std::vector<float> rgba = render(effect, 4, 4);
    device_->SetTexture(1, nullptr);
    ASSERT_EQ(64u, rgba.size());
    for (UINT y = 0; y < 4; ++y) {
        for (UINT x = 0; x < 4; ++x) {
            // uv + Time is one texel on; the sampler_state's Linear does not
            // reach the device, whose filter stays point.
            float i = float((x + 1) % 4), j = float((y + 1) % 4);
            const float expected[4] = {i * 0.75f, j * 0.5f * 0.75f, 0.0f, 0.75f};
            const float* p = &rgba[(y * 4 + x) * 4];
            for (int c = 0; c < 4; ++c) EXPECT_EQ(expected[c], p[c]) << "pixel " << x << "," << y << " channel " << c;
        }
    }
}

// A float4x4 global takes four registers, one column each, as Direct3D 9
// packs matrices by default.
TEST_F(D3DXFillTest, AMatrixConstantIsReadColumnByColumnFromItsRegisters) {
    IDirect3DPixelShader9* shader = pixelShader(
        "float4 V : register(c0);\n"
        "float4x4 M : register(c3);\n"
        "float4 main() : COLOR { return mul(M, V); }\n");
    ASSERT_NE(nullptr, shader);
    // Columns 0..3 in c3..c6: M maps (x, y, z, w) to (w, x, y, z).
    const float registers[7][4] = {{1, 2, 3, 4}, {}, {}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}, {1, 0, 0, 0}};
    device_->SetPixelShaderConstantF(0, registers[0], 7);
    std::vector<float> rgba = render(shader, 1, 1);
    EXPECT_EQ((std::vector<float>{4, 1, 2, 3}), rgba);
}

}  // namespace
