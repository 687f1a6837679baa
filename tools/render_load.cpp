#include "tools/render_load.h"

#include <cstdio>
#include <cstring>
#include <set>

#include "gfx/d3dx9.h"
#include "resources/graphics_context.h"
#include "resources/resource_set.h"
#include "resources/shader_set.h"
#include "resources/targets_and_textures.h"
#include "tools/message_lines.h"

namespace {

// The program's own flags, so that the file is judged as tovu judges it.
const DWORD compileFlags = D3DXSHADER_OPTIMIZATION_LEVEL3 | D3DXSHADER_PREFER_FLOW_CONTROL;

struct EntryCompile {
    std::string messages;
    ID3DXBuffer* byteCode;
};

EntryCompile compileEntry(const std::string& file, const std::vector<D3DXMACRO>& macros, const char* entryPoint,
                          const char* profile) {
    ID3DXBuffer* byteCode = NULL;
    ID3DXBuffer* messages = NULL;
    HRESULT result = D3DXCompileShaderFromFileA(file.c_str(), macros.data(), NULL, entryPoint, profile, compileFlags,
                                                &byteCode, &messages, NULL);
    EntryCompile compile = {"", NULL};
    if (messages) {
        const char* text = (const char*)messages->GetBufferPointer();
        compile.messages.assign(text, strnlen(text, messages->GetBufferSize()));
        messages->Release();
    }
    if (SUCCEEDED(result) && byteCode) {
        compile.byteCode = byteCode;
    } else if (byteCode) {
        byteCode->Release();
    }
    return compile;
}

bool makeShader(int entry, const DWORD* code) {
    if (entry == 0) return graphicsContext.device->CreatePixelShader(code, &resourceSet.scenePixelShader) == D3D_OK;
    if (entry == 1) return graphicsContext.device->CreatePixelShader(code, &resourceSet.finalPixelShader) == D3D_OK;
    return D3DXCreateTextureShader(code, &resourceSet.volumeTextureShader) == D3D_OK;
}

}  // namespace

bool loadRenderShaders(const std::string& file, const CommandLineMacros& macros) {
    static const char* const profiles[3] = {"ps_3_0", "ps_3_0", "tx_1_0"};
    std::vector<D3DXMACRO> macroList = compilerMacros(macros);
    releaseResources();
    std::set<std::string> printed;
    EntryCompile compiles[3];
    bool compiled = true;
    for (int entry = 0; entry < 3; ++entry) {
        compiles[entry] = compileEntry(file, macroList, shaderNames[1 + entry], profiles[entry]);
        compiled = compiled && compiles[entry].byteCode;
    }
    bool made = compiled;
    for (int entry = 0; entry < 3; ++entry) {
        EntryCompile& compile = compiles[entry];
        if (!compiled) printNewLines(compile.messages, &printed);
        if (made && !makeShader(entry, (const DWORD*)compile.byteCode->GetBufferPointer())) {
            printNewLines(compile.messages, &printed);
            std::fprintf(stderr, "%s: the device refused the shader of %s\n", file.c_str(), shaderNames[1 + entry]);
            made = false;
        }
        if (compile.byteCode) compile.byteCode->Release();
    }
    if (made) buildTargetsAndTextures();
    return made;
}
