// What the D3DX tests share: one compile through the public entry with its
// buffers read back, a scratch directory, the editor message form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/d3dx9.h"
#include "gfx/shader_code/glsl_translation.h"

constexpr DWORD kProgramFlags = D3DXSHADER_OPTIMIZATION_LEVEL3 | D3DXSHADER_PREFER_FLOW_CONTROL;

struct Compiled {
    HRESULT hr = E_FAIL;
    std::vector<uint32_t> code;  // empty when no byte code buffer came back
    bool hasMessages = false;
    bool messagesTerminated = false;  // the buffer ends in its only NUL
    // The buffer's text and the line end that the program prints after it
    // ("Error : %s\n"): each line of a buffer that is right ends in one.
    std::string messages;
};

Compiled compileFile(const std::string& file, const char* entry, const char* profile, DWORD flags = kProgramFlags,
                     ID3DXInclude* include = nullptr, const D3DXMACRO* defines = nullptr);

// The translation that the device would compile; fails the test when there
// is none.
GlslShader glslOf(const Compiled& compiled);

// Every line of a message buffer has the form "file(line,col): error X3004: text"
// (or warning); false with the offending line otherwise.
bool editorForm(const std::string& messages, std::string* offending);

std::string firstLine(const std::string& text);

// A fresh directory under /tmp, made the working directory until the end of
// the test, and removed then.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    void write(const std::string& name, const std::string& bytes) const;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string previous_;
};

// Makes the fixture folder tests/shaders the working directory, so that
// messages name fixtures as the author would.
class InShaderDirectory {
public:
    InShaderDirectory();
    ~InShaderDirectory();

private:
    std::string previous_;
};
