// Pixel shaders: our byte-code container in, a linked GL program out.
#pragma once

#include <string>
#include <vector>

#include "gfx/d3d9.h"
#include "gfx/gl/com_object.h"
#include "gfx/gl/vertex_program.h"
#include "gfx/shader_code/shader_container.h"

class GlDevice;

class GlPixelShader final : public GlObject<IDirect3DPixelShader9> {
public:
    static HRESULT create(GlDevice* device, const DWORD* pFunction, IDirect3DPixelShader9** ppShader);

    HRESULT GetDevice(IDirect3DDevice9** ppDevice) override;
    HRESULT GetFunction(void* pData, UINT* pSizeOfData) override;

    GlProgram& program() { return program_; }
    // The HLSL entry point it was compiled from, for messages.
    const std::string& entryName() const { return entryName_; }

private:
    GlPixelShader() = default;
    ~GlPixelShader() override = default;
    void lastReferenceGone() override;

    GlDevice* device_ = nullptr;
    std::vector<unsigned char> function_;
    GlProgram program_;
    std::string entryName_;
};

GlPixelShader* glPixelShaderOf(IDirect3DPixelShader9* shader);

// The GL program of a pixel shader's byte code on the current context, as
// CreatePixelShader builds it, translated to GLSL of that version. False
// with the reason (SPIRV-Cross's, GL's log) in *why.
bool buildPixelShaderProgram(const ShaderContainerView& view, int glslVersion, GlProgram* out, std::string* why);
