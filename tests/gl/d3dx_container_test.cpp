// The byte-code container: what the compiler packs reads back, and garbage
// of every kind is refused before any word past the header is trusted.
#include <gtest/gtest.h>

#include <functional>

#include "gfx/shader_code/shader_container.h"

namespace {

std::vector<uint32_t> sampleContainer() {
    const uint32_t spirv[] = {0x07230203, 0x00010000, 0, 8, 0, 0x12345678};
    return packShaderContainer(ShaderProfile::tx_1_0, spirv, 6);
}

TEST(D3DXContainer, PackedCodeReadsBack) {
    std::vector<uint32_t> words = sampleContainer();
    ShaderContainerView view;
    ASSERT_TRUE(readShaderContainer(words.data(), &view));
    EXPECT_EQ(view.profile, ShaderProfile::tx_1_0);
    EXPECT_EQ(view.wordCount, 6u);
    EXPECT_EQ(view.spirv[5], 0x12345678u);
    EXPECT_EQ(shaderContainerSize(view), words.size() * 4);
}

TEST(D3DXContainer, GarbageIsRefused) {
    const struct {
        const char* what;
        std::function<void(std::vector<uint32_t>&)> spoil;
    } cases[] = {
        {"magic", [](std::vector<uint32_t>& w) { w[0] ^= 1; }},
        {"version", [](std::vector<uint32_t>& w) { w[1] = 2; }},
        {"profile", [](std::vector<uint32_t>& w) { w[2] = 9; }},
        {"too many words", [](std::vector<uint32_t>& w) { w[3] = kShaderContainerMaxWords + 1; }},
        {"fewer words than a SPIR-V header", [](std::vector<uint32_t>& w) { w[3] = 4; }},
        {"checksum", [](std::vector<uint32_t>& w) { w[4] ^= 0x100; }},
        {"a flipped SPIR-V word", [](std::vector<uint32_t>& w) { w[9] ^= 0x80; }},
        {"not SPIR-V", [](std::vector<uint32_t>& w) { w[5] = 0x07230204; }},
        {"end token", [](std::vector<uint32_t>& w) { w.back() = 0; }},
    };
    for (const auto& c : cases) {
        std::vector<uint32_t> words = sampleContainer();
        c.spoil(words);
        ShaderContainerView view;
        EXPECT_FALSE(readShaderContainer(words.data(), &view)) << c.what;
    }
    ShaderContainerView view;
    EXPECT_FALSE(readShaderContainer(nullptr, &view));
}

}  // namespace
