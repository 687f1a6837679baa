#include "gfx/shader_code/shader_container.h"

#include <cstring>

namespace {

constexpr uint32_t kSpirvMagic = 0x07230203;
constexpr size_t kHeaderWords = sizeof(ShaderContainerHeader) / sizeof(uint32_t);

uint32_t fnv1a(const uint32_t* words, size_t count) {
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < count; ++i) {
        for (int byte = 0; byte < 4; ++byte) {
            hash ^= (words[i] >> (8 * byte)) & 0xFFu;
            hash *= 16777619u;
        }
    }
    return hash;
}

bool isKnownProfile(uint32_t profile) {
    return profile == uint32_t(ShaderProfile::ps_2_0) || profile == uint32_t(ShaderProfile::ps_3_0) ||
           profile == uint32_t(ShaderProfile::tx_1_0);
}

}  // namespace

std::vector<uint32_t> packShaderContainer(ShaderProfile profile, const uint32_t* spirv, size_t wordCount) {
    ShaderContainerHeader header{kShaderContainerMagic, kShaderContainerVersion, uint32_t(profile), uint32_t(wordCount),
                                 fnv1a(spirv, wordCount)};
    std::vector<uint32_t> words(kHeaderWords + wordCount + 1);
    std::memcpy(words.data(), &header, sizeof header);
    if (wordCount > 0) std::memcpy(words.data() + kHeaderWords, spirv, wordCount * sizeof(uint32_t));
    words.back() = kShaderContainerEndToken;
    return words;
}

bool readShaderContainer(const void* function, ShaderContainerView* out) {
    if (!function || !out) return false;
    ShaderContainerHeader header;
    std::memcpy(&header, function, sizeof header);
    if (header.magic != kShaderContainerMagic || header.version != kShaderContainerVersion ||
        !isKnownProfile(header.profile))
        return false;
    // NOTE: a SPIR-V module is at least its five-word header.
    if (header.wordCount < 5 || header.wordCount > kShaderContainerMaxWords) return false;
    const uint32_t* spirv = static_cast<const uint32_t*>(function) + kHeaderWords;
    if (spirv[0] != kSpirvMagic || spirv[header.wordCount] != kShaderContainerEndToken) return false;
    if (fnv1a(spirv, header.wordCount) != header.checksum) return false;
    *out = ShaderContainerView{ShaderProfile(header.profile), spirv, header.wordCount};
    return true;
}

size_t shaderContainerSize(const ShaderContainerView& view) {
    return (kHeaderWords + view.wordCount + 1) * sizeof(uint32_t);
}
