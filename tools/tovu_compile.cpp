// tovu-compile: a shader file through the compile path of the program, for
// editors and builds. With only the file it checks the three entry points
// the program loads; with an entry point and a profile, that one. Prints the
// compiler's messages (warnings too) on standard error; with --glsl also the
// GLSL the device would compile. Exits 0 when every entry point compiled
// and the GL driver takes it (or, said by a warning, no GL driver could be
// asked), 1 otherwise.
// tovu-compile --version: the version of tovu it belongs to.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "gfx/d3dx/d3dx_compile.h"
#include "gfx/d3dx/driver_verdict.h"
#include "gfx/shader_code/glsl_translation.h"
#include "tools/command_line_macros.h"
#include "tools/message_lines.h"
#include "win32/common/standard_streams.h"

namespace {

// The program's own flags, so that the tool judges a file as the program does.
constexpr DWORD kProgramFlags = D3DXSHADER_OPTIMIZATION_LEVEL3 | D3DXSHADER_PREFER_FLOW_CONTROL;

const char kUsage[] =
    "usage: tovu-compile [-D NAME[=VALUE]]... [--backwards-compatibility] FILE [ENTRY PROFILE] [--glsl]\n"
    "  With only FILE, checks the entry points tovu loads: ps_main and ps_main_f\n"
    "  (ps_3_0) and ts_main (tx_1_0).\n"
    "  PROFILE is ps_2_0, ps_3_0 or tx_1_0.\n"
    "  -D NAME[=VALUE]  defines a macro as a host program would (VALUE 1 when left out)\n"
    "  --backwards-compatibility\n"
    "                   compiles as D3DXSHADER_ENABLE_BACKWARDS_COMPATIBILITY does (fxc's /Gec):\n"
    "                   the shader may write its global constants\n"
    "  --glsl           also prints the GLSL the device compiles (with ENTRY PROFILE)\n"
    "  --help           prints this and exits\n"
    "  --version        prints the version of tovu and exits\n"
    "Messages read FILE(LINE,COLUMN): error|warning XNNNN: TEXT.\n";

struct Entry {
    std::string name, profile;
};

struct ToolOptions {
    std::string file;
    std::vector<Entry> entries;
    CommandLineMacros macros;
    bool glsl = false;
    bool backwardsCompatible = false;
    bool help = false;
    bool version = false;
};

bool parseArguments(int argc, char** argv, ToolOptions* options) {
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            options->help = true;
        } else if (argument == "--version") {
            options->version = true;
        } else if (argument == "--glsl") {
            options->glsl = true;
        } else if (argument == "--backwards-compatibility") {
            options->backwardsCompatible = true;
        } else if (argument == "-D") {
            if (++i >= argc || !addMacroDefinition(argv[i], &options->macros)) return false;
        } else if (argument.compare(0, 2, "-D") == 0) {
            if (!addMacroDefinition(argument.substr(2), &options->macros)) return false;
        } else if (!argument.empty() && argument[0] == '-') {
            return false;
        } else {
            positional.push_back(argument);
        }
    }
    if (options->help || options->version) return true;
    if (positional.size() == 1 && !options->glsl) {
        options->entries = {{"ps_main", "ps_3_0"}, {"ps_main_f", "ps_3_0"}, {"ts_main", "tx_1_0"}};
    } else if (positional.size() == 3) {
        options->entries = {{positional[1], positional[2]}};
    } else {
        return false;
    }
    options->file = positional[0];
    return true;
}

// What the tool was asked to print goes straight to descriptor 1, so that
// a write that fails (a full disk, a closed or broken output) is seen: the
// output is lost, and that is the tool's failure, said once on stderr.
bool outputLost = false;

void printOutput(const std::string& text) {
    if (outputLost) return;
    const char* why = nullptr;
    if (standardStreamWasClosed(STDOUT_FILENO)) why = "standard output is closed";
    for (size_t done = 0; !why && done < text.size();) {
        ssize_t wrote = write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (wrote > 0) done += size_t(wrote);
        else if (wrote < 0 && errno != EINTR) why = std::strerror(errno);
    }
    if (!why) return;
    std::fprintf(stderr, "tovu-compile: the output could not be written: %s\n", why);
    outputLost = true;
}

bool printGlsl(const HlslCompileResult& result, int glslVersion) {
    ShaderContainerView view;
    GlslShader glsl;
    std::string message;
    if (!readShaderContainer(result.container.data(), &view) || !translateToGlsl(view, &glsl, &message, glslVersion)) {
        std::fprintf(stderr, "%s\n", message.c_str());
        return false;
    }
    printOutput(glsl.source);
    return true;
}

bool checkEntry(const ToolOptions& options, const Entry& entry, std::set<std::string>* printed) {
    std::vector<D3DXMACRO> macros = compilerMacros(options.macros);
    ShaderFileCompile compile;
    compile.fileName = options.file.c_str();
    compile.defines = macros.data();
    compile.entryPoint = entry.name.c_str();
    compile.profile = entry.profile.c_str();
    compile.flags = kProgramFlags | (options.backwardsCompatible ? D3DXSHADER_ENABLE_BACKWARDS_COMPATIBILITY : 0);
    HlslCompileResult result = compileShaderFile(compile);
    printNewLines(result.messages, printed);
    if (!result.ok) return false;
    DriverJudgement judgement = judgeOnGlDriver(compile.fileName, result.container);
    printNewLines(judgement.messages, printed);
    if (judgement.verdict == DriverVerdict::refused) return false;
    int version = judgement.glslVersion ? judgement.glslVersion : kHighestGlslVersion;
    if (options.glsl && !printGlsl(result, version)) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    ToolOptions options;
    if (!parseArguments(argc, argv, &options)) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    if (options.help) {
        printOutput(kUsage);
        return outputLost ? 1 : 0;
    }
    if (options.version) {
        printOutput(std::string("tovu-compile ") + TOVU_VERSION + "\n");
        return outputLost ? 1 : 0;
    }
    std::set<std::string> printed;
    bool ok = true;
    for (const Entry& entry : options.entries) ok = checkEntry(options, entry, &printed) && ok;
    return ok && !outputLost ? 0 : 1;
}
