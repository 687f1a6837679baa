// tovu-compile FILE ENTRY PROFILE [--glsl]: one entry point of a shader file
// through the compile path of the program, for editors and builds. Prints
// the compiler's messages; with --glsl also the GLSL the device would
// compile. Exits 0 when the byte code is valid and the GL driver takes it
// (or, said by a warning, no GL driver could be asked), 1 otherwise.
// tovu-compile --version: the version of tovu it belongs to.
#include <cstdio>
#include <cstring>

#include "gfx/gl/driver_verdict.h"
#include "gfx/gl/glsl_translation.h"
#include "gfx/gl/hlsl_compiler.h"

namespace {

// The program's own flags, so that the tool judges a file as the program does.
constexpr DWORD kProgramFlags = D3DXSHADER_OPTIMIZATION_LEVEL3 | D3DXSHADER_PREFER_FLOW_CONTROL;

int usage() {
    std::fprintf(stderr, "usage: tovu-compile FILE ENTRY PROFILE [--glsl]\n"
                         "  PROFILE is ps_2_0, ps_3_0 or tx_1_0\n");
    return 1;
}

bool printGlsl(const HlslCompileResult& result, int glslVersion) {
    ShaderContainerView view;
    GlslShader glsl;
    std::string message;
    if (!readShaderContainer(result.container.data(), &view) || !translateToGlsl(view, &glsl, &message, glslVersion)) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return false;
    }
    std::fputs(glsl.source.c_str(), stdout);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("tovu-compile %s\n", TOVU_VERSION);
        return 0;
    }
    bool glsl = argc == 5 && std::strcmp(argv[4], "--glsl") == 0;
    if (argc != 4 && !glsl) return usage();
    ShaderFileCompile compile;
    compile.fileName = argv[1];
    compile.entryPoint = argv[2];
    compile.profile = argv[3];
    compile.flags = kProgramFlags;
    HlslCompileResult result = compileShaderFile(compile);
    std::fputs(result.messages.c_str(), stderr);
    if (!result.ok) return 1;
    DriverJudgement judgement = judgeOnGlDriver(compile.fileName, result.container);
    std::fputs(judgement.messages.c_str(), stderr);
    if (judgement.verdict == DriverVerdict::refused) return 1;
    int version = judgement.glslVersion ? judgement.glslVersion : kHighestGlslVersion;
    if (glsl && !printGlsl(result, version)) return 1;
    return 0;
}
