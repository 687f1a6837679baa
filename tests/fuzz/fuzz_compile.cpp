// Arbitrary bytes as main.fx through the compile. Built twice:
//  - fuzz_compile: through the compile helper, as the program compiles; a
//    crash of glslang is a failing result there, and the fuzzer judges what
//    the program receives;
//  - fuzz_front_end (FUZZ_IN_PROCESS): the front end in this process, with
//    coverage, to find the inputs on which glslang itself falls over.
// What must hold for every input: a result that says ok carries a valid
// container, a failing one says why, and every message line is in editor
// form with no NUL inside.
// Both also run the pre-pass in this process, where its coverage guides the
// fuzzer (what runs in the helper is out of its sight): what it hands glslang
// keeps every line where the author wrote it.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gfx/d3dx/compile_worker.h"
#include "gfx/hlsl/compile_pipeline.h"
#include "gfx/hlsl/text_prepass.h"
#include "gfx/shader_code/glsl_translation.h"

namespace {

bool editorLine(const std::string& line) {
    size_t open = line.find('(');
    size_t close = line.find("): ", open);
    if (open == std::string::npos || open == 0 || close == std::string::npos) return false;
    // "error X3004: text" or "warning X3206: text"
    std::string rest = line.substr(close + 3);
    size_t code = rest.rfind("error X", 0) == 0 ? 7 : rest.rfind("warning X", 0) == 0 ? 9 : std::string::npos;
    if (code == std::string::npos || rest.size() < code + 6) return false;
    for (size_t i = code; i < code + 4; ++i)
        if (!std::isdigit(static_cast<unsigned char>(rest[i]))) return false;
    return rest.compare(code + 4, 2, ": ") == 0;
}

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    HlslSource source;
    source.fileName = "main.fx";
    source.text.assign(reinterpret_cast<const char*>(data), size);
    source.entryPoint = "ps_main";
    PrepassContext context;
    std::string prepared = prepassHlsl(source.text, source.fileName, &context);
    check(std::count(prepared.begin(), prepared.end(), '\n') ==
          std::count(source.text.begin(), source.text.end(), '\n'));
    // The last byte picks the profile, so texture shaders are fuzzed too.
    source.profile = size && (data[size - 1] & 1) ? ShaderProfile::tx_1_0 : ShaderProfile::ps_3_0;
    // One include that exists (itself, for recursion) and nothing else.
    IncludeSource includes = [&source](IncludeKind, const std::string& requested, const std::string&,
                                       IncludeFile* out) {
        if (requested != "self.fxh") return false;
        out->name = requested;
        out->text = source.text;
        return true;
    };
#ifdef FUZZ_IN_PROCESS
    HlslCompileResult result = compileHlsl(source, includes);
#else
    HlslCompileResult result = compileIsolated(source, includes);
#endif
    check(result.messages.find('\0') == std::string::npos);
    size_t begin = 0;
    while (begin < result.messages.size()) {
        size_t end = result.messages.find('\n', begin);
        check(end != std::string::npos);
        check(editorLine(result.messages.substr(begin, end - begin)));
        begin = end + 1;
    }
    if (result.ok) {
        ShaderContainerView view;
        check(readShaderContainer(result.container.data(), &view));
    } else {
        check(result.container.empty() && !result.messages.empty());
    }
    return 0;
}
