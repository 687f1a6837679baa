#include "gfx/gl/pixel_shader.h"

#include <cstdio>
#include <cstring>

#include "gfx/common/reload_stages.h"
#include "gfx/gl/device.h"
#include "gfx/shader_code/glsl_translation.h"
#include "gfx/shader_code/kept_translations.h"
#include "gfx/shader_code/shader_container.h"
#include "gfx/shader_code/spirv_module.h"

namespace {

HRESULT refuse(const std::string& why) {
#ifndef NDEBUG
    const char* lineEnd = !why.empty() && why.back() == '\n' ? "" : "\n";
    std::fprintf(stderr, "CreatePixelShader: %s%s", why.c_str(), lineEnd);
#else
    (void)why;
#endif
    return D3DERR_INVALIDCALL;
}

std::string entryPointName(const ShaderContainerView& view) {
    SpirvModule module;
    if (!module.read(view.spirv, view.wordCount)) return "";
    for (const SpirvInstruction& instruction : module.instructions())
        if (instruction.opcode == spv::OpEntryPoint) return SpirvModule::literalString(instruction.operands, 2);
    return "";
}

}  // namespace

bool buildPixelShaderProgram(const ShaderContainerView& view, int glslVersion, GlProgram* out, std::string* why) {
    GlslShader glsl;
    if (!translateToGlslKept(view, &glsl, why, glslVersion)) return false;
    if (glsl.constantRegisterCount > int(kPixelShaderConstants)) {
        *why = "the shader reads constant registers beyond c223";
        return false;
    }
    ReloadStageTimer timer(ReloadStage::glProgram);
    return linkPixelProgram(glsl, out, why);
}

HRESULT GlPixelShader::create(GlDevice* device, const DWORD* pFunction, IDirect3DPixelShader9** ppShader) {
    ShaderContainerView view;
    if (!readShaderContainer(pFunction, &view)) return refuse("not a shader of this layer's compiler");
    if (view.profile != ShaderProfile::ps_2_0 && view.profile != ShaderProfile::ps_3_0)
        return refuse("not a pixel shader profile");
    if (!device->makeCurrent()) return refuse("the device's GL context cannot be made current");
    device->forgetBoundGlState();
    GlProgram program;
    std::string message;
    if (!buildPixelShaderProgram(view, device->features().glslVersion, &program, &message)) return refuse(message);
    GlPixelShader* shader = new GlPixelShader();
    shader->device_ = device;
    const auto* bytes = reinterpret_cast<const unsigned char*>(pFunction);
    shader->function_.assign(bytes, bytes + shaderContainerSize(view));
    shader->program_ = program;
    shader->entryName_ = entryPointName(view);
    device->addInternalRef();
    *ppShader = shader;
    return D3D_OK;
}

HRESULT GlPixelShader::GetDevice(IDirect3DDevice9** ppDevice) {
    if (!ppDevice) return D3DERR_INVALIDCALL;
    device_->AddRef();
    *ppDevice = device_;
    return D3D_OK;
}

HRESULT GlPixelShader::GetFunction(void* pData, UINT* pSizeOfData) {
    if (!pSizeOfData) return D3DERR_INVALIDCALL;
    if (!pData) {
        *pSizeOfData = UINT(function_.size());
        return D3D_OK;
    }
    if (*pSizeOfData < function_.size()) return D3DERR_MOREDATA;
    std::memcpy(pData, function_.data(), function_.size());
    *pSizeOfData = UINT(function_.size());
    return D3D_OK;
}

void GlPixelShader::lastReferenceGone() {
    GlDevice* device = device_;
    device->makeCurrent();
    device->forgetBoundGlState();
    deleteProgram(&program_);
    delete this;
    device->releaseInternalRef();
}

GlPixelShader* glPixelShaderOf(IDirect3DPixelShader9* shader) { return dynamic_cast<GlPixelShader*>(shader); }
