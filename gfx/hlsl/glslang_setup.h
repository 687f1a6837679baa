// How glslang is set up to read one entry point of a Direct3D 9 HLSL file
// into SPIR-V that keeps its semantics. The compiler uses it, and so does
// the reload benchmark's floor, which must compile exactly as it does.
#pragma once

#include <glslang/Public/ShaderLang.h>

#include <cstdlib>

// NOTE: glslang's first initialisation builds its built-in symbol tables
// (about 20 ms); finalising and initialising again would pay it again.
inline void initialiseGlslangOnce() {
    static const bool initialised = [] {
        glslang::InitializeProcess();
        std::atexit([] { glslang::FinalizeProcess(); });
        return true;
    }();
    (void)initialised;
}

// What glslang must be told to take the file at all.
constexpr EShMessages kHlslReadMessages =
    EShMessages(EShMsgReadHlsl | EShMsgSpvRules | EShMsgVulkanRules | EShMsgHlslDX9Compatible);

// NOTE: glslang's headers compile setEnvTargetHlslFunctionality1() out
// unless ENABLE_HLSL is defined where this is included.
inline void setUpHlslShader(glslang::TShader& shader, const char* entryPoint) {
    shader.setEntryPoint(entryPoint);
    shader.setSourceEntryPoint(entryPoint);
    shader.setEnvInput(glslang::EShSourceHlsl, EShLangFragment, glslang::EShClientVulkan, 100);
    shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    // Keeps each input's semantic in the SPIR-V, which the device feeds by.
    shader.setEnvTargetHlslFunctionality1();
    shader.setHlslIoMapping(true);
    shader.setAutoMapBindings(true);
}
