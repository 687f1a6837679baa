#include "gfx/d3dx/d3dx_compile.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "gfx/d3dx/compile_ahead.h"
#include "gfx/d3dx/compile_worker.h"
#include "gfx/d3dx/d3dx_buffer.h"
#include "gfx/d3dx/hlsl_includes.h"
#include "gfx/hlsl/messages.h"
#include "win32/desktop/compiled_files.h"

namespace {

constexpr DWORD kKnownFlags =
    D3DXSHADER_DEBUG | D3DXSHADER_SKIPVALIDATION | D3DXSHADER_SKIPOPTIMIZATION | D3DXSHADER_PACKMATRIX_ROWMAJOR |
    D3DXSHADER_PACKMATRIX_COLUMNMAJOR | D3DXSHADER_PARTIALPRECISION | D3DXSHADER_FORCE_VS_SOFTWARE_NOOPT |
    D3DXSHADER_FORCE_PS_SOFTWARE_NOOPT | D3DXSHADER_NO_PRESHADER | D3DXSHADER_AVOID_FLOW_CONTROL |
    D3DXSHADER_PREFER_FLOW_CONTROL | D3DXSHADER_ENABLE_BACKWARDS_COMPATIBILITY | D3DXSHADER_IEEE_STRICTNESS |
    D3DXSHADER_OPTIMIZATION_LEVEL0 | D3DXSHADER_OPTIMIZATION_LEVEL3 | D3DXSHADER_USE_LEGACY_D3DX9_31_DLL;

HlslCompileResult failure(const std::string& file, const std::string& text) {
    CompileMessages messages;
    messages.error(file, 1, 1, text);
    HlslCompileResult result;
    result.messages = formatCompileMessages(messages);
    return result;
}

// A block comment the text opens and leaves open; quotes are not looked
// into, as the preprocessor does not look into them.
bool opensAComment(const std::string& text) {
    bool inComment = false;
    char quote = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i], next = i + 1 < text.size() ? text[i + 1] : 0;
        if (inComment) {
            if (c == '*' && next == '/') inComment = false, ++i;
        } else if (quote) {
            if (c == '\\') ++i;
            else if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '/' && next == '/') {
            return false;
        } else if (c == '/' && next == '*') {
            inComment = true, ++i;
        }
    }
    return inComment;
}

// A macro becomes one #define line: a name that is not an identifier, a
// line break in the definition, a backslash at its end (which joins the
// next definition onto it) or a comment it leaves open (which swallows the
// rest) would make it something else, and the compiler would blame the
// file for it.
std::string macroProblem(const D3DXMACRO& macro) {
    std::string name = macro.Name;
    bool identifier = !name.empty() && !std::isdigit(static_cast<unsigned char>(name[0]));
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') identifier = false;
    if (!identifier) return "macro name '" + name + "' is not an identifier";
    std::string definition = macro.Definition ? macro.Definition : "";
    if (definition.find_first_of("\r\n") != std::string::npos)
        return "the definition of macro '" + name + "' holds a line break";
    if (!definition.empty() && definition.back() == '\\')
        return "the definition of macro '" + name + "' ends in a backslash, which would join the next line to it";
    if (opensAComment(definition))
        return "the definition of macro '" + name + "' opens a comment that it does not close";
    return "";
}

// The same name twice in one list with two definitions: the second would be
// a redefinition, which the compiler would place in no file.
std::string redefinitionIn(const std::vector<std::pair<std::string, std::string>>& macros) {
    for (size_t i = 0; i < macros.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (macros[i].first == macros[j].first && macros[i].second != macros[j].second)
                return "macro '" + macros[i].first + "' is defined twice in the macro list, as '" + macros[j].second +
                       "' and as '" + macros[i].second + "'";
    return "";
}

// What the compiler says of the macro definitions themselves it places in
// the string it was handed them in, numbered -1: said of the macro list,
// at the top of the file.
std::string placeMacroListMessages(const std::string& messages, const std::string& file) {
    std::string placed;
    size_t begin = 0;
    while (begin < messages.size()) {
        size_t end = messages.find('\n', begin);
        if (end == std::string::npos) end = messages.size();
        std::string line = messages.substr(begin, end - begin);
        size_t close = line.find("): ");
        size_t code = line.find(": ", close + 3);
        if (line.rfind("-1(", 0) == 0 && close != std::string::npos && code != std::string::npos)
            line = file + "(1,1): " + line.substr(close + 3, code - close - 3) +
                   ": in the macro definitions: " + line.substr(code + 2);
        placed += line + "\n";
        begin = end + 1;
    }
    return placed;
}

std::string hex(DWORD value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", unsigned(value));
    return text;
}

}  // namespace

bool shaderProfileFromName(const char* name, ShaderProfile* out) {
    static const struct {
        const char* name;
        ShaderProfile profile;
    } profiles[] = {
        {"ps_2_0", ShaderProfile::ps_2_0}, {"ps_3_0", ShaderProfile::ps_3_0}, {"tx_1_0", ShaderProfile::tx_1_0}};
    for (const auto& entry : profiles) {
        if (name && std::strcmp(name, entry.name) == 0) {
            *out = entry.profile;
            return true;
        }
    }
    return false;
}

HlslCompileResult compileShaderFile(const ShaderFileCompile& compile) {
    std::string file = compile.fileName ? compile.fileName : "";
    HlslSource source;
    source.fileName = file;
    if (!shaderProfileFromName(compile.profile, &source.profile))
        return failure(file, std::string("profile '") + (compile.profile ? compile.profile : "") +
                                 "' is not supported; use ps_2_0, ps_3_0 or tx_1_0");
    if (compile.flags & ~kKnownFlags)
        return failure(file, "unknown compile flags " + hex(compile.flags & ~kKnownFlags));
    source.entryPoint = compile.entryPoint ? compile.entryPoint : "";
    source.rowMajorMatrices = (compile.flags & D3DXSHADER_PACKMATRIX_ROWMAJOR) != 0;
    source.backwardsCompatible = (compile.flags & D3DXSHADER_ENABLE_BACKWARDS_COMPATIBILITY) != 0;
    for (const D3DXMACRO* macro = compile.defines; macro && macro->Name; ++macro) {
        std::string problem = macroProblem(*macro);
        if (!problem.empty()) return failure(file, problem);
        source.macros.emplace_back(macro->Name, macro->Definition ? macro->Definition : "");
    }
    std::string redefinition = redefinitionIn(source.macros);
    if (!redefinition.empty()) return failure(file, redefinition);
    IncludeSession includes(compile.include, file);
    std::string error;
    HlslCompileResult result;
    std::vector<std::string> files = includes.filesOnDisk();
    if (!readSourceFile(file, &source.text, &error)) {
        result = failure(file, error);
    } else if (compile.include) {
        result = compileIsolated(source, includes.source());
        files = includes.filesOnDisk();
    } else {
        result = compileAhead(source, &files);
    }
    noteCompiledFiles(files);
    if (!source.macros.empty()) result.messages = placeMacroListMessages(result.messages, file);
    return result;
}

HRESULT WINAPI D3DXCompileShaderFromFileA(LPCSTR pSrcFile, const D3DXMACRO* pDefines, LPD3DXINCLUDE pInclude,
                                          LPCSTR pFunctionName, LPCSTR pProfile, DWORD Flags, LPD3DXBUFFER* ppShader,
                                          LPD3DXBUFFER* ppErrorMsgs, LPD3DXCONSTANTTABLE* ppConstantTable) {
    if (ppShader) *ppShader = nullptr;
    if (ppErrorMsgs) *ppErrorMsgs = nullptr;
    if (ppConstantTable) *ppConstantTable = nullptr;
    if (!pSrcFile || !pFunctionName || !pProfile) return D3DERR_INVALIDCALL;

    ShaderFileCompile compile;
    compile.fileName = pSrcFile;
    compile.defines = pDefines;
    compile.include = pInclude;
    compile.entryPoint = pFunctionName;
    compile.profile = pProfile;
    compile.flags = Flags;
    HlslCompileResult result = compileShaderFile(compile);
    if (ppErrorMsgs) *ppErrorMsgs = createD3DXMessageBuffer(result.messages);
    if (!result.ok) return E_FAIL;
    if (ppShader) {
        *ppShader = createD3DXBuffer(result.container.data(), result.container.size() * sizeof(uint32_t));
        if (!*ppShader) return E_OUTOFMEMORY;
    }
    return D3D_OK;
}
