// The device: the hub of this layer. It owns the GL context, keeps the
// Direct3D state as a shadow record, and hands it to GL at draw time, only
// what changed since GL last saw it. Interface objects check their
// arguments and delegate here.
#pragma once

#include <string>

#include "gfx/common/d3d9_rules.h"
#include "gfx/d3d9.h"
#include "gfx/gl/com_object.h"
#include "gfx/gl/device_frame_watch.h"
#include "gfx/gl/gl_api.h"
#include "gfx/gl/present_pacing.h"
#include "gfx/gl/vertex_program.h"

struct GlContext;
class GlSurface;
class GlPixelShader;

struct GlFeatures {
    bool mirrorClampToEdge;  // GL_MIRROR_CLAMP_TO_EDGE (4.4 or an extension)
    GLint maxTextureSize;
    GLint max3dTextureSize;
    int glslVersion;  // what shaders are translated to for this context
};

// What the device has told GL, so that a draw only sends the difference.
// Invalid after someone else bound GL objects: then everything is resent.
struct GlBoundState {
    bool valid = false;
    GLuint drawFramebuffer = 0;
    GLsizei viewportWidth = 0, viewportHeight = 0;
    GLuint program = 0;
    GLuint texture2d[kTextureStages] = {};
    GLuint texture3d[kTextureStages] = {};
    DWORD vertexFvf = 0;
    UINT vertexStride = 0;
    int depthTest = -1;    // GL_DEPTH_TEST: -1 not known, 0 off, 1 on
    GLenum frontFace = 0;  // 0: not known
};

// What a draw needs of the depth buffer (device_depth.cpp).
enum class DepthNeed {
    none,            // nothing: the test passes everywhere and writes what is there
    zeroEverywhere,  // no test, but the buffer must end holding 0 everywhere
    test,            // the test, as Direct3D's default state has it
};

// Where the back buffer's pixels are. The window's frame buffer holds them
// when nothing could tell the difference (device_window.cpp): the final
// pass then costs no copy.
enum class BackBufferPlace {
    renderbuffer,  // the back buffer's own, rows in Direct3D's order
    window,        // the window's back buffer, drawn straight into
};
class GlDevice final : public GlObject<IDirect3DDevice9> {
public:
    // Checks the presentation parameters (writing back what Direct3D fills
    // in for windowed devices) and creates the device.
    static HRESULT create(HWND focusWindow, DWORD behaviorFlags, D3DPRESENT_PARAMETERS* parameters,
                          IDirect3DDevice9** device);

    // IUnknown
    ULONG Release() override;

    // IDirect3DDevice9
    HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                    const RGNDATA* pDirtyRegion) override;
    HRESULT GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                          IDirect3DSurface9** ppBackBuffer) override;
    HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                          IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) override;
    HRESULT CreateVolumeTexture(UINT Width, UINT Height, UINT Depth, UINT Levels, DWORD Usage, D3DFORMAT Format,
                                D3DPOOL Pool, IDirect3DVolumeTexture9** ppVolumeTexture,
                                HANDLE* pSharedHandle) override;
    HRESULT GetRenderTargetData(IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface) override;
    HRESULT CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool,
                                        IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) override;
    HRESULT SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) override;
    HRESULT GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) override;
    HRESULT GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture) override;
    HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) override;
    HRESULT GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) override;
    HRESULT SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, const void* pVertexStreamZeroData,
                            UINT VertexStreamZeroStride) override;
    HRESULT SetFVF(DWORD FVF) override;
    HRESULT CreatePixelShader(const DWORD* pFunction, IDirect3DPixelShader9** ppShader) override;
    HRESULT SetPixelShader(IDirect3DPixelShader9* pShader) override;
    HRESULT GetPixelShader(IDirect3DPixelShader9** ppShader) override;
    HRESULT SetPixelShaderConstantF(UINT StartRegister, const float* pConstantData, UINT Vector4fCount) override;
    HRESULT GetPixelShaderConstantF(UINT StartRegister, float* pConstantData, UINT Vector4fCount) override;
    HRESULT SetPixelShaderConstantI(UINT StartRegister, const int* pConstantData, UINT Vector4iCount) override;
    HRESULT GetPixelShaderConstantI(UINT StartRegister, int* pConstantData, UINT Vector4iCount) override;
    HRESULT SetPixelShaderConstantB(UINT StartRegister, const BOOL* pConstantData, UINT BoolCount) override;
    HRESULT GetPixelShaderConstantB(UINT StartRegister, BOOL* pConstantData, UINT BoolCount) override;

    // ---- For the objects of this layer --------------------------------------
    // Every resource holds one of these on the device, so that the GL context
    // outlives the last GL object, whatever order the program releases in.
    void addInternalRef() { ++internalRefs_; }
    void releaseInternalRef();
    // Makes this device's context current on the calling thread.
    bool makeCurrent();
    void forgetBoundGlState() { bound_.valid = false; }
    const GlFeatures& features() const { return features_; }
    GLuint depthRenderbuffer() const { return depthRenderbuffer_; }
    UINT depthWidth() const { return presentation_.BackBufferWidth; }
    UINT depthHeight() const { return presentation_.BackBufferHeight; }
    // Where GL errors of resource creation are looked at: debug builds only.
    void checkGlErrors(const char* where);
    // Warns once per distinct text, on standard error.
    void warnOnce(const std::string& text);
    // A texture or surface of this device is about to be deleted: GL forgets
    // deleted names on its own, the shadow of what is bound must too.
    void forgetTextureName(GLuint name);
    void forgetFramebufferName(GLuint name);
    // Before the back buffer's renderbuffer is read (test and benchmark
    // read-back): brings what the window holds of it there, and keeps the
    // draws out of the window until the next Present.
    void prepareBackBufferRead();
    bool backBufferInWindow() const { return backBufferPlace_ == BackBufferPlace::window; }

private:
    GlDevice() = default;
    ~GlDevice() override = default;
    void lastReferenceGone() override;
    bool initialise(HWND window, const D3DPRESENT_PARAMETERS& parameters, std::string* why);
    void releaseBindings();
    void destroyGlObjects();
    void destroyIfUnused();

    // device_draw.cpp
    void restoreGlState();
    GlProgram* programForDraw();
    void useProgram(GlProgram* program, bool intoWindow);
    void bindTexturesForDraw();
    void applySamplerState(DWORD stage);
    bool streamVertices(const void* data, UINT stride, UINT count, GLint* first);
    // Binds the frame buffer that the render target's pixels go to; true when
    // that is the window's. needsDepthBuffer: the draw reads or writes the
    // depth buffer, which the window's frame buffer does not have.
    bool bindRenderTargetForDraw(bool needsDepthBuffer);
    void clearArea(DWORD count, const D3DRECT* rects, GLbitfield mask, bool intoWindow);
    void setGlDepthTest(bool on);

    // device_window.cpp
    void checkWindowFramebuffer();
    RECT presentedArea(const RECT& client);
    bool windowMayHoldBackBuffer();
    bool placeBackBufferForDraw(bool needsDepthBuffer);
    void bringBackBufferHome();
    void swapAndPace();

    // device_depth.cpp
    DepthNeed depthNeedOf(const GlProgram& program, D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                          UINT stride, UINT vertexCount);
    void clearDepthToNearPlane(bool intoWindow);
    void noteDepthClear(bool wholeTarget, float z);

    HWND window_ = nullptr;
    GlContext* context_ = nullptr;
    D3DPRESENT_PARAMETERS presentation_ = {};
    GlFeatures features_ = {};
    ULONG internalRefs_ = 0;
    bool released_ = false;

    // ---- Shadow state: what the program has set -------------------------------
    GlSurface* backBuffer_ = nullptr;
    GlSurface* renderTarget_ = nullptr;
    IDirect3DBaseTexture9* textures_[kTextureStages] = {};
    DWORD samplerStates_[kTextureStages][kSamplerStateCount] = {};
    unsigned samplerDirty_ = 0;  // a bit per stage
    GlPixelShader* pixelShader_ = nullptr;
    DWORD fvf_ = 0;
    float constants_[kPixelShaderConstants][4] = {};
    unsigned long long constantsVersion_ = 1;
    // The int and bool registers, a bool as the x of its register so that
    // both files upload as the four-component arrays the translation reads.
    int intConstants_[kPixelShaderIntConstants][4] = {};
    unsigned boolConstants_[kPixelShaderBoolConstants][4] = {};
    unsigned long long flowControlVersion_ = 1;
    bool inScene_ = false;
    // The depth buffer is known to hold 0 everywhere (the near plane), so a
    // draw at depth 0 passes Direct3D's less-or-equal test at every pixel and
    // writes what is there already: GL may skip the test for it.
    bool depthAllZero_ = false;
    BackBufferPlace backBufferPlace_ = BackBufferPlace::renderbuffer;
    // Drawn into or read since the last Present: its place is settled.
    bool backBufferUsedSincePresent_ = false;
    // The window's frame buffer has the back buffer's channels and sizes.
    bool windowTakesBackBuffer_ = false;

    // ---- GL objects of the device itself -----------------------------------
    GLuint vertexArray_ = 0;
    GLuint vertexBuffer_ = 0;
    GLsizeiptr vertexBufferSize_ = 0;
    GLsizeiptr vertexBufferUsed_ = 0;
    GLuint samplers_[kTextureStages] = {};
    GLuint depthRenderbuffer_ = 0;
    GlProgram fixedFunction_[3];  // no texture, 2D, volume at stage 0
    GlBoundState bound_;
    DeviceFrameWatch frameWatch_;
    PresentPacing pacing_;
    std::string warned_;
};

// The device behind an interface of this layer, or null.
GlDevice* glDeviceOf(IDirect3DDevice9* device);
