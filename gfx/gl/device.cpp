#include "gfx/gl/device.h"

#include "gfx/gl/frame_watchdog.h"

#include <cstdio>
#include <cstring>

#include "gfx/gl/gl_context.h"
#include "gfx/gl/live_counts.h"
#include "gfx/gl/pixel_shader.h"
#include "gfx/gl/surface.h"
#include "gfx/gl/texture.h"
#include "gfx/gl/volume_texture.h"
#include "win32/common/native_window.h"

namespace {

constexpr DWORD kVertexProcessingFlags =
    D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING;
constexpr GLsizeiptr kVertexStreamBytes = 256 * 1024;

thread_local GlDevice* tCurrentDevice = nullptr;

// Swap interval for PresentationInterval; -1 when the value is not one.
int swapIntervalFor(UINT presentationInterval) {
    switch (presentationInterval) {
    case D3DPRESENT_INTERVAL_DEFAULT:
    case D3DPRESENT_INTERVAL_ONE: return 1;
    case D3DPRESENT_INTERVAL_TWO: return 2;
    case D3DPRESENT_INTERVAL_THREE: return 3;
    case D3DPRESENT_INTERVAL_FOUR: return 4;
    case D3DPRESENT_INTERVAL_IMMEDIATE: return 0;
    default: return -1;
    }
}

bool hasGlExtension(const char* name) {
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
        if (std::strcmp(reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i))), name) == 0) return true;
    return false;
}

GlFeatures queryFeatures() {
    GlFeatures features = {};
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    features.mirrorClampToEdge = major > 4 || (major == 4 && minor >= 4) ||
                                 hasGlExtension("GL_ARB_texture_mirror_clamp_to_edge") ||
                                 hasGlExtension("GL_EXT_texture_mirror_clamp");
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &features.maxTextureSize);
    glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &features.max3dTextureSize);
    features.glslVersion = glslVersionForGl(major, minor);
    return features;
}

// Checks what this layer can honour of the presentation parameters, and
// fills in what Direct3D 9 fills in for a windowed device.
HRESULT checkPresentation(HWND window, D3DPRESENT_PARAMETERS* p) {
    if (!p->Windowed) return D3DERR_NOTAVAILABLE;  // no exclusive full-screen mode here
    if (p->FullScreen_RefreshRateInHz != 0) return D3DERR_INVALIDCALL;
    if (p->MultiSampleType != D3DMULTISAMPLE_NONE || p->MultiSampleQuality != 0) return D3DERR_NOTAVAILABLE;
    if (p->SwapEffect < D3DSWAPEFFECT_DISCARD || p->SwapEffect > D3DSWAPEFFECT_COPY) return D3DERR_INVALIDCALL;
    if (p->BackBufferCount > 1) return D3DERR_NOTAVAILABLE;
    if (p->Flags != 0) return D3DERR_NOTAVAILABLE;
    if (swapIntervalFor(p->PresentationInterval) < 0) return D3DERR_INVALIDCALL;
    if (p->BackBufferFormat == D3DFMT_UNKNOWN) p->BackBufferFormat = D3DFMT_X8R8G8B8;
    const GlFormat* colour = glFormatOf(p->BackBufferFormat);
    if (!colour || !(colour->uses & kFormatBackBuffer)) return D3DERR_NOTAVAILABLE;
    if (p->EnableAutoDepthStencil) {
        const GlFormat* depth = glFormatOf(p->AutoDepthStencilFormat);
        if (!depth || !(depth->uses & kFormatDepth)) return D3DERR_NOTAVAILABLE;
    }
    if (p->BackBufferWidth == 0 || p->BackBufferHeight == 0) {
        RECT client = {};
        if (!GetClientRect(window, &client)) return D3DERR_INVALIDCALL;
        if (p->BackBufferWidth == 0) p->BackBufferWidth = UINT(client.right - client.left);
        if (p->BackBufferHeight == 0) p->BackBufferHeight = UINT(client.bottom - client.top);
        if (p->BackBufferWidth == 0 || p->BackBufferHeight == 0) return D3DERR_INVALIDCALL;
    }
    p->BackBufferCount = 1;
    return D3D_OK;
}

}  // namespace

HRESULT GlDevice::create(HWND focusWindow, DWORD behaviorFlags, D3DPRESENT_PARAMETERS* parameters,
                         IDirect3DDevice9** device) {
    DWORD processing = behaviorFlags & kVertexProcessingFlags;
    // Exactly one way of vertex processing, as Direct3D 9 demands. The FPU
    // flag needs nothing: SSE arithmetic is single precision already.
    if (processing != D3DCREATE_SOFTWARE_VERTEXPROCESSING && processing != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        processing != D3DCREATE_MIXED_VERTEXPROCESSING)
        return D3DERR_INVALIDCALL;
    HWND window = parameters->hDeviceWindow ? parameters->hDeviceWindow : focusWindow;
    if (!window || !nativeWindowOf(window)) return D3DERR_INVALIDCALL;
    D3DPRESENT_PARAMETERS checked = *parameters;
    HRESULT result = checkPresentation(window, &checked);
    if (FAILED(result)) return result;

    GlDevice* created = new GlDevice();
    std::string why;
    if (!created->initialise(window, checked, &why)) {
        std::fprintf(stderr, "CreateDevice: %s\n", why.c_str());
        created->Release();
        return D3DERR_NOTAVAILABLE;
    }
    *parameters = checked;
    *device = created;
    return D3D_OK;
}

bool GlDevice::initialise(HWND window, const D3DPRESENT_PARAMETERS& parameters, std::string* why) {
    window_ = window;
    presentation_ = parameters;
    context_ = createGlContext(*nativeWindowOf(window), why);
    if (!context_) return false;
    tCurrentDevice = this;
    features_ = queryFeatures();
    // The driver's own wait where it has one; Present paces the frames to
    // the display where it has none (Mesa's software GLX under Xvfb offers
    // no swap control at all) or does not keep to it. The display's rate is
    // read once, here: a change of mode later is not followed.
    int interval = swapIntervalFor(parameters.PresentationInterval);
    setGlSwapInterval(context_, interval);
    pacing_.start(interval, displayRefreshRate(window));
    if (parameters.EnableAutoDepthStencil) {
        glGenRenderbuffers(1, &depthRenderbuffer_);
        countGlObjects(+1);
        glBindRenderbuffer(GL_RENDERBUFFER, depthRenderbuffer_);
        glRenderbufferStorage(GL_RENDERBUFFER, glFormatOf(parameters.AutoDepthStencilFormat)->internalFormat,
                              GLsizei(parameters.BackBufferWidth), GLsizei(parameters.BackBufferHeight));
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
    }
    backBuffer_ = GlSurface::createBackBuffer(this, parameters.BackBufferWidth, parameters.BackBufferHeight,
                                              parameters.BackBufferFormat);
    renderTarget_ = backBuffer_;
    renderTarget_->AddRef();
    checkWindowFramebuffer();

    glGenVertexArrays(1, &vertexArray_);
    glGenBuffers(1, &vertexBuffer_);
    countGlObjects(+2);
    glBindVertexArray(vertexArray_);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    vertexBufferSize_ = kVertexStreamBytes;
    glBufferData(GL_ARRAY_BUFFER, vertexBufferSize_, nullptr, GL_STREAM_DRAW);

    glGenSamplers(GLsizei(kTextureStages), samplers_);
    countGlObjects(long(kTextureStages));
    for (DWORD stage = 0; stage < kTextureStages; ++stage) {
        std::memcpy(samplerStates_[stage], kDefaultSamplerStates, sizeof kDefaultSamplerStates);
        applySamplerState(stage);
    }
    for (int kind = 0; kind < 3; ++kind) {
        if (!linkFixedFunctionProgram(kind == 0 ? 0 : kind + 1, &fixedFunction_[kind], why)) return false;
    }

    // Direct3D 9's initial render states: depth test less-or-equal with
    // writes when there is a depth buffer, counter-clockwise triangles
    // culled. Rows are in Direct3D's order, so its clockwise is GL's CCW.
    if (depthRenderbuffer_) glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    glDisable(GL_DITHER);
    glVertexAttrib4f(kAttribColor0, 1, 1, 1, 1);
    bound_.valid = false;
    checkGlErrors("CreateDevice");
    return true;
}

ULONG GlDevice::Release() {
    ULONG left = --refs_;
    if (left == 0) lastReferenceGone();
    return left;
}

void GlDevice::lastReferenceGone() {
    // The program's last reference: give up the device's own references on
    // what is bound. Resources the program still holds keep the context.
    released_ = true;
    releaseBindings();
    destroyIfUnused();
}

void GlDevice::releaseBindings() {
    internalRefs_ += 1;  // nothing below may destroy the device under our feet
    for (IDirect3DBaseTexture9*& texture : textures_) {
        if (texture) texture->Release();
        texture = nullptr;
    }
    if (pixelShader_) pixelShader_->Release();
    pixelShader_ = nullptr;
    if (renderTarget_) renderTarget_->Release();
    renderTarget_ = nullptr;
    if (backBuffer_) backBuffer_->Release();
    backBuffer_ = nullptr;
    internalRefs_ -= 1;
}

void GlDevice::releaseInternalRef() {
    --internalRefs_;
    destroyIfUnused();
}

void GlDevice::destroyIfUnused() {
    if (refs_ != 0 || internalRefs_ != 0 || !released_) return;
    destroyGlObjects();
    delete this;
}

void GlDevice::destroyGlObjects() {
    if (!context_) return;
    if (tCurrentDevice == this) tCurrentDevice = nullptr;
    makeGlContextCurrent(context_, nativeWindowOf(window_) != nullptr);
    frameWatch_.forgetPasses();
    for (GlProgram& program : fixedFunction_) deleteProgram(&program);
    auto deleteCounted = [](void (*remove)(GLsizei, const GLuint*), GLuint* names, GLsizei count) {
        for (GLsizei i = 0; i < count; ++i)
            if (names[i]) countGlObjects(-1);
        remove(count, names);
    };
    deleteCounted(glDeleteSamplers, samplers_, GLsizei(kTextureStages));
    deleteCounted(glDeleteBuffers, &vertexBuffer_, 1);
    deleteCounted(glDeleteVertexArrays, &vertexArray_, 1);
    deleteCounted(glDeleteRenderbuffers, &depthRenderbuffer_, 1);
    destroyGlContext(context_);
    context_ = nullptr;
}

bool GlDevice::makeCurrent() {
    if (tCurrentDevice == this) return true;
    if (!context_) return false;
    if (!makeGlContextCurrent(context_, nativeWindowOf(window_) != nullptr)) return false;
    tCurrentDevice = this;
    return true;
}

void GlDevice::checkGlErrors(const char* where) {
#ifdef NDEBUG
    (void)where;
#else
    for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError())
        std::fprintf(stderr, "%s: GL error 0x%04X\n", where, unsigned(error));
#endif
}

void GlDevice::warnOnce(const std::string& text) {
    std::string line = text + "\n";
    if (warned_.find(line) != std::string::npos) return;
    warned_ += line;
    std::fprintf(stderr, "tovu gl: %s", line.c_str());
}

void GlDevice::forgetTextureName(GLuint name) {
    for (DWORD unit = 0; unit < kTextureStages; ++unit) {
        if (bound_.texture2d[unit] == name || bound_.texture3d[unit] == name) bound_.valid = false;
    }
}

void GlDevice::forgetFramebufferName(GLuint name) {
    if (bound_.drawFramebuffer == name) bound_.valid = false;
}

// ---- Resources ---------------------------------------------------------------

HRESULT GlDevice::GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                                IDirect3DSurface9** ppBackBuffer) {
    if (!ppBackBuffer) return D3DERR_INVALIDCALL;
    *ppBackBuffer = nullptr;
    if (iSwapChain != 0 || iBackBuffer != 0 || Type != D3DBACKBUFFER_TYPE_MONO || !backBuffer_)
        return D3DERR_INVALIDCALL;
    backBuffer_->AddRef();
    *ppBackBuffer = backBuffer_;
    return D3D_OK;
}

HRESULT GlDevice::CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) {
    if (!ppTexture) return D3DERR_INVALIDCALL;
    *ppTexture = nullptr;
    return GlTexture::create(this, Width, Height, Levels, Usage, Format, Pool, pSharedHandle, ppTexture);
}

HRESULT GlDevice::CreateVolumeTexture(UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage, D3DFORMAT Format,
                                      D3DPOOL Pool, IDirect3DVolumeTexture9** ppVolumeTexture, HANDLE* pSharedHandle) {
    if (!ppVolumeTexture) return D3DERR_INVALIDCALL;
    *ppVolumeTexture = nullptr;
    return GlVolumeTexture::create(this, Width, Height, Depth, Levels, Usage, Format, Pool, pSharedHandle,
                                   ppVolumeTexture);
}

HRESULT GlDevice::CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool,
                                              IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) {
    if (!ppSurface) return D3DERR_INVALIDCALL;
    *ppSurface = nullptr;
    HRESULT result = checkOffscreenPlainSurfaceRequest(Width, Height, Pool, pSharedHandle);
    if (FAILED(result)) return result;
    return GlSurface::createInMemory(this, Width, Height, Format, Pool, ppSurface);
}

// NOTE: Mesa compiles a shader in the call that creates it; a cold shader
// cache and a large shader (an array of constants the compile let through)
// held one for half a minute with nothing said.
const char kSlowShaderBuild[] =
    "tovu: a load has taken more than 2 s; still running: the GL driver compiling and linking a new pixel shader. "
    "Ctrl+C ends tovu.";

HRESULT GlDevice::CreatePixelShader(const DWORD* pFunction, IDirect3DPixelShader9** ppShader) {
    if (!ppShader) return D3DERR_INVALIDCALL;
    *ppShader = nullptr;
    if (!pFunction) return D3DERR_INVALIDCALL;
    frameWatch_.distrustFrames();
    WatchedLoadWork work(kSlowShaderBuild);
    return GlPixelShader::create(this, pFunction, ppShader);
}

GlDevice* glDeviceOf(IDirect3DDevice9* device) { return dynamic_cast<GlDevice*>(device); }
