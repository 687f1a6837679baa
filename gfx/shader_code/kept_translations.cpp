#include "gfx/shader_code/kept_translations.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <vector>

namespace {

// A load's three entry points, a few versions of each, and what tovu-compile
// or the tests translate beside them.
constexpr size_t kKept = 12;

struct Kept {
    int glslVersion;
    ShaderProfile profile;
    std::vector<uint32_t> words;
    bool ok;
    GlslShader glsl;
    std::string message;
};

std::mutex keptMutex;
std::deque<Kept> kept;  // the latest first

bool sameShader(const Kept& entry, const ShaderContainerView& shader, int glslVersion) {
    return entry.glslVersion == glslVersion && entry.profile == shader.profile &&
           entry.words.size() == shader.wordCount && std::equal(entry.words.begin(), entry.words.end(), shader.spirv);
}

}  // namespace

bool translateToGlslKept(const ShaderContainerView& shader, GlslShader* out, std::string* message, int glslVersion) {
    {
        std::lock_guard<std::mutex> lock(keptMutex);
        for (const Kept& entry : kept) {
            if (!sameShader(entry, shader, glslVersion)) continue;
            *out = entry.glsl;
            *message = entry.message;
            return entry.ok;
        }
    }
    Kept entry{
        glslVersion, shader.profile, std::vector<uint32_t>(shader.spirv, shader.spirv + shader.wordCount), false, {},
        {}};
    bool ok = entry.ok = translateToGlsl(shader, &entry.glsl, &entry.message, glslVersion);
    *out = entry.glsl;
    *message = entry.message;
    std::lock_guard<std::mutex> lock(keptMutex);
    kept.push_front(std::move(entry));
    if (kept.size() > kKept) kept.pop_back();
    return ok;
}
