// D3DXCompileShaderFromFileA and the same compile path for tovu-compile:
// arguments and profile checked, the file read, the HLSL compiled away from
// the program's process (compile_worker.h), messages in editor form.
#pragma once

#include <string>
#include <vector>

#include "gfx/d3dx9.h"
#include "gfx/hlsl/compile_pipeline.h"

// False for a profile that tovu does not compile.
bool shaderProfileFromName(const char* name, ShaderProfile* out);

struct ShaderFileCompile {
    const char* fileName = nullptr;
    const D3DXMACRO* defines = nullptr;
    ID3DXInclude* include = nullptr;
    const char* entryPoint = nullptr;
    const char* profile = nullptr;
    DWORD flags = 0;
};

// Everything of D3DXCompileShaderFromFileA but the buffers.
HlslCompileResult compileShaderFile(const ShaderFileCompile& compile);
