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

void TextureMethods::declaration(size_t type, size_t name) {
    auto intrinsic = samplingIntrinsics().find(source_.word(type));
    if (intrinsic != samplingIntrinsics().end()) textures_[source_.word(name)] = intrinsic->second;
}

void TextureMethods::method(size_t i) {
    Source& source = source_;
    if (textures_.empty() || !source.is(i + 3, "(") || (i > 0 && source.is(i - 1, "."))) return;
    auto texture = textures_.find(source.word(i));
    if (texture == textures_.end()) return;
    const std::string& intrinsic = texture->second;
    std::string method = source.word(i + 2);
    size_t close;
    std::vector<size_t> commas = argumentCommas(source, i + 3, &close);
    bool padded = method == "SampleBias" || method == "SampleLevel";
    size_t arguments = commas.size() + 1;
    if (!((method == "Sample" && arguments == 2) || (padded && arguments == 3) ||
          (method == "SampleGrad" && arguments == 4)))
        return;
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
    if (source.isIdentifier(i + 4)) samplers_[source.word(i + 4)] = intrinsic;
}
