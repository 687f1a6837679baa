#include "resources/shader_set.h"

#include <cstdio>
#include <cstring>

#include "resources/graphics_context.h"
#include "resources/resource_set.h"
#include "resources/targets_and_textures.h"

const char* const shaderNames[4] = {"main.fx", "ps_main", "ps_main_f", "ts_main"};

static const DWORD compileFlags = D3DXSHADER_OPTIMIZATION_LEVEL3 | D3DXSHADER_PREFER_FLOW_CONTROL;

template <typename Interface>
static void releaseBuffer(Interface*& buffer) {
    if (buffer) {
        buffer->Release();
    }
    buffer = NULL;
}

// The compiler's text when there is any, else what failed: a line is never
// printed from a missing buffer, nor left empty by one that holds no text
// (a compile that succeeded without a word, then a refused creation).
static void printLoadError(ID3DXBuffer* messages, const char* whatFailed, const char* entryPoint) {
    const char* text = messages ? (const char*)messages->GetBufferPointer() : NULL;
    // The size bounds the text should a compiler ever leave out the NUL.
    size_t length = text ? strnlen(text, messages->GetBufferSize()) : 0;
    if (length > 0) {
        printf("Error : %.*s\n", (int)length, text);
    } else {
        printf("Error : ");
        printf(whatFailed, entryPoint);
        printf("\n");
    }
    // The artist watches the console while tovu runs: no line may wait in
    // a buffer when the output is a pipe.
    fflush(stdout);
}

static HRESULT makePixelShader(const DWORD* byteCode, IDirect3DPixelShader9** shader) {
    return graphicsContext.device->CreatePixelShader(byteCode, shader);
}

static HRESULT makeTextureShader(const DWORD* byteCode, ID3DXTextureShader** shader) {
    return D3DXCreateTextureShader(byteCode, shader);
}

// Compiles one entry point and makes its shader object. Both buffers are
// given up before it returns, whatever the outcome.
template <typename Shader>
static bool loadEntryPoint(const char* entryPoint, const char* profile, HRESULT (*makeShader)(const DWORD*, Shader**),
                           Shader** shader, const char* creationFailure) {
    ID3DXBuffer* byteCode = NULL;
    ID3DXBuffer* messages = NULL;
    HRESULT compiled = D3DXCompileShaderFromFileA(shaderNames[0], NULL, NULL, entryPoint, profile, compileFlags,
                                                  &byteCode, &messages, NULL);
    const DWORD* code = NULL;
    if (compiled == D3D_OK && byteCode) {
        code = (const DWORD*)byteCode->GetBufferPointer();
    }
    bool loaded = false;
    if (compiled != D3D_OK) {
        printLoadError(messages, "compile of %s failed with no message", entryPoint);
    } else if (code == NULL) {
        printLoadError(messages, "compile of %s gave no byte code", entryPoint);
    } else if (makeShader(code, shader) != D3D_OK) {
        printLoadError(messages, creationFailure, entryPoint);
    } else {
        loaded = true;
    }
    releaseBuffer(byteCode);
    releaseBuffer(messages);
    return loaded;
}

void loadShaderSet() {
    releaseResources();
    if (!loadEntryPoint(shaderNames[1], "ps_3_0", makePixelShader, &resourceSet.scenePixelShader,
                        "could not create the pixel shader of %s")) {
        return;
    }
    if (!loadEntryPoint(shaderNames[2], "ps_3_0", makePixelShader, &resourceSet.finalPixelShader,
                        "could not create the pixel shader of %s")) {
        return;
    }
    if (!loadEntryPoint(shaderNames[3], "tx_1_0", makeTextureShader, &resourceSet.volumeTextureShader,
                        "could not create the texture shader of %s")) {
        return;
    }
    printf("Load Shader.\n");
    fflush(stdout);
    buildTargetsAndTextures();
}
