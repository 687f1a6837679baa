// The byte code that D3DXCompileShaderFromFileA hands out and that
// CreatePixelShader and D3DXCreateTextureShader take: a small header followed
// by SPIR-V words and an end token. The header carries the profile, because
// the SPIR-V alone cannot tell a ps_3_0 shader from a tx_1_0 one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

enum class ShaderProfile : uint32_t {
    ps_2_0 = 1,
    ps_3_0 = 2,
    tx_1_0 = 3,
};

struct ShaderContainerHeader {
    uint32_t magic;      // kShaderContainerMagic
    uint32_t version;    // kShaderContainerVersion
    uint32_t profile;    // a ShaderProfile
    uint32_t wordCount;  // SPIR-V words that follow the header
    uint32_t checksum;   // FNV-1a over the SPIR-V words
};

constexpr uint32_t kShaderContainerMagic = 0x48535654;  // "TVSH"
constexpr uint32_t kShaderContainerVersion = 1;
constexpr uint32_t kShaderContainerEndToken = 0x0000FFFF;
// No shader that tovu can compile comes near this; a larger count is garbage.
constexpr uint32_t kShaderContainerMaxWords = 16u << 20;

struct ShaderContainerView {
    ShaderProfile profile;
    const uint32_t* spirv;
    size_t wordCount;
};

// Wraps SPIR-V words into a container: header, words, end token.
std::vector<uint32_t> packShaderContainer(ShaderProfile profile, const uint32_t* spirv, size_t wordCount);

// Validates a container of unknown origin. Reads the header first and only
// then as many words as it announces, so garbage is refused, not followed.
bool readShaderContainer(const void* function, ShaderContainerView* out);

// Size in bytes of a valid container (header, words, end token).
size_t shaderContainerSize(const ShaderContainerView& view);
