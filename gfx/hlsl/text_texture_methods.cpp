#include <map>
#include <string>
#include <vector>

#include "gfx/hlsl/text_prepass_rewrites.h"

namespace {

// The intrinsic of shader model 3 that samples a texture of each dimension.
const std::map<std::string, std::string>& samplingIntrinsics() {
    static const std::map<std::string, std::string> intrinsics = {
        {"Texture1D", "tex1D"}, {"Texture2D", "tex2D"}, {"Texture3D", "tex3D"}, {"TextureCube", "texCUBE"}};
    return intrinsics;
}

// What pads a coordinate of the texture's dimension to the float4 of
// tex*bias and tex*lod, before the bias or level in its w.
std::string paddingOf(const std::string& intrinsic) {
    if (intrinsic == "tex1D") return ", 0, 0, ";
    if (intrinsic == "tex2D") return ", 0, ";
    return ", ";
}

// The token indices of the commas between a call's arguments, at depth 0,
// for the call whose '(' is at `open`; `*close` gets its ')'.
std::vector<size_t> argumentCommas(const Source& source, size_t open, size_t* close) {
    std::vector<size_t> commas;
    *close = source.skipBracket(open, "(", ")") - 1;
    for (size_t i = open + 1; i < *close; ++i) {
        if (source.is(i, "(")) i = source.skipBracket(i, "(", ")") - 1;
        else if (source.is(i, "[")) i = source.skipBracket(i, "[", "]") - 1;
        else if (source.is(i, ",")) commas.push_back(i);
    }
    return commas;
}

}  // namespace

std::map<std::string, std::string> sampleTextureObjectsThroughTheirSamplers(Source& source) {
    std::map<std::string, std::string> textures;  // name, intrinsic
    // NOTE: both loops see every token of the preprocessed text (millions
    // where macros double): a word is only copied where it can matter.
    for (size_t i = 0; i + 1 < source.size(); ++i) {
        if (!source.isIdentifier(i) || !source.isIdentifier(i + 1)) continue;
        auto intrinsic = samplingIntrinsics().find(source.word(i));
        if (intrinsic != samplingIntrinsics().end() && source.isIdentifier(i + 1))
            textures[source.word(i + 1)] = intrinsic->second;
    }
    std::map<std::string, std::string> samplers;  // name, intrinsic it is sampled by
    for (size_t i = 0; !textures.empty() && i + 4 < source.size(); ++i) {
        if (!source.isIdentifier(i) || !source.is(i + 1, ".")) continue;
        auto texture = textures.find(source.word(i));
        if (texture == textures.end() || !source.is(i + 1, ".") || !source.is(i + 3, "(") ||
            (i > 0 && source.is(i - 1, ".")))
            continue;
        const std::string& intrinsic = texture->second;
        std::string method = source.word(i + 2);
        size_t close;
        std::vector<size_t> commas = argumentCommas(source, i + 3, &close);
        bool padded = method == "SampleBias" || method == "SampleLevel";
        size_t arguments = commas.size() + 1;
        if (!((method == "Sample" && arguments == 2) || (padded && arguments == 3) ||
              (method == "SampleGrad" && arguments == 4)))
            continue;
        const char* suffix = method == "SampleBias"    ? "bias"
                             : method == "SampleLevel" ? "lod"
                             : method == "SampleGrad"  ? "grad"
                                                       : "";
        source.blank(i, i + 2);
        source.replace(i + 2, intrinsic + suffix);
        if (padded) {
            source.insertAfter(commas[0], " float4(");
            source.replace(commas[1], paddingOf(intrinsic));
            source.insertBefore(close, ")");
        }
        if (source.isIdentifier(i + 4)) samplers[source.word(i + 4)] = intrinsic;
    }
    return samplers;
}
