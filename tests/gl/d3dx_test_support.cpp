#include "d3dx_test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "gfx/shader_code/shader_container.h"

Compiled compileFile(const std::string& file, const char* entry, const char* profile, DWORD flags,
                     ID3DXInclude* include, const D3DXMACRO* defines) {
    Compiled result;
    ID3DXBuffer* code = reinterpret_cast<ID3DXBuffer*>(1);
    ID3DXBuffer* messages = reinterpret_cast<ID3DXBuffer*>(1);
    result.hr =
        D3DXCompileShaderFromFileA(file.c_str(), defines, include, entry, profile, flags, &code, &messages, nullptr);
    if (code) {
        const uint32_t* words = static_cast<const uint32_t*>(code->GetBufferPointer());
        result.code.assign(words, words + code->GetBufferSize() / 4);
        code->Release();
    }
    if (messages) {
        const char* text = static_cast<const char*>(messages->GetBufferPointer());
        DWORD size = messages->GetBufferSize();
        result.hasMessages = true;
        result.messagesTerminated = size > 0 && text[size - 1] == '\0' && std::strlen(text) == size - 1;
        result.messages.assign(text, size ? size - 1 : 0);
        result.messages += "\n";
        messages->Release();
    }
    return result;
}

GlslShader glslOf(const Compiled& compiled) {
    GlslShader glsl;
    ShaderContainerView view;
    std::string message;
    EXPECT_TRUE(!compiled.code.empty() && readShaderContainer(compiled.code.data(), &view));
    if (compiled.code.empty() || !readShaderContainer(compiled.code.data(), &view)) return glsl;
    EXPECT_TRUE(translateToGlsl(view, &glsl, &message, kHighestGlslVersion)) << message;
    return glsl;
}

bool editorForm(const std::string& messages, std::string* offending) {
    static const std::regex form(R"(^[^()\n]+\([0-9]+,[0-9]+\): (error|warning) X[0-9]{4}: \S.*$)");
    std::istringstream lines(messages);
    std::string line;
    while (std::getline(lines, line)) {
        if (!std::regex_match(line, form)) {
            *offending = line;
            return false;
        }
    }
    return true;
}

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

ScratchDirectory::ScratchDirectory() {
    char pattern[] = "/tmp/tovu-d3dx-XXXXXX";
    path_ = mkdtemp(pattern) ? pattern : "";
    previous_ = std::filesystem::current_path().string();
    std::filesystem::current_path(path_);
}

ScratchDirectory::~ScratchDirectory() {
    std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void ScratchDirectory::write(const std::string& name, const std::string& bytes) const {
    std::filesystem::path file = std::filesystem::path(path_) / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

InShaderDirectory::InShaderDirectory() {
    previous_ = std::filesystem::current_path().string();
    std::filesystem::current_path(TOVU_SHADER_DIR);
}

InShaderDirectory::~InShaderDirectory() { std::filesystem::current_path(previous_); }
