// What Direct3D 9 decides whichever device stands behind gfx/d3d9.h: the
// limits both devices report, the initial sampler states, level counts and
// sizes, and the argument rules of the calls. The GL device and the
// fake device both apply these, so that the unit tests hold the
// program to the rules of the real device; a device adds only what its own
// implementation cannot do (formats, sizes, vertex layouts). Each rule names
// its evidence in d3d9_rules.cpp.
#pragma once

#include "gfx/d3d9.h"

// The sampler stages of a ps_3_0 device, and its float, int and bool
// constant registers.
constexpr DWORD kTextureStages = 16;
constexpr UINT kPixelShaderConstants = 224;
constexpr UINT kPixelShaderIntConstants = 16;
constexpr UINT kPixelShaderBoolConstants = 16;
// Indexed by D3DSAMPLERSTATETYPE: D3DSAMP_ADDRESSU (1) .. D3DSAMP_DMAPOFFSET (13).
constexpr DWORD kSamplerStateCount = 14;
// The most primitives one draw may name (D3DCAPS9.MaxPrimitiveCount).
constexpr UINT kMaxPrimitiveCount = 1u << 20;

// Direct3D 9's initial sampler states, indexed by D3DSAMPLERSTATETYPE.
extern const DWORD kDefaultSamplerStates[kSamplerStateCount];

// The edge of a level: half the one above, never below 1.
UINT levelSize(UINT size, UINT level);
// Levels from the given size down to 1 x 1 (x 1).
UINT fullChainLevels(UINT width, UINT height, UINT depth);

// CreateTexture (depth 1, volume false) and CreateVolumeTexture.
struct TextureRequest {
    UINT width, height, depth, levels;
    DWORD usage;
    D3DPOOL pool;
    const HANDLE* sharedHandle;
    bool volume;
};
HRESULT checkTextureRequest(const TextureRequest& request);
// The level count of a request that passed: Levels, or the full chain for 0.
UINT levelCountOf(const TextureRequest& request);

// CreateOffscreenPlainSurface.
HRESULT checkOffscreenPlainSurfaceRequest(UINT width, UINT height, D3DPOOL pool, const HANDLE* sharedHandle);
// GetRenderTargetData, with the descriptions of the two surfaces.
HRESULT checkRenderTargetData(const D3DSURFACE_DESC& renderTarget, const D3DSURFACE_DESC& destination);

// A depth format that keeps stencil: those with an S in their name.
bool depthFormatHasStencil(D3DFORMAT format);

// Clear: hasDepth when the render target has a depth buffer in use,
// hasStencil when that buffer holds stencil.
HRESULT checkClear(DWORD count, const D3DRECT* rects, DWORD flags, float z, bool hasDepth, bool hasStencil);
enum class ClearArea { wholeTarget, rectangles, nothing };
// What a clear that passed changes.
ClearArea clearAreaOf(DWORD count, const D3DRECT* rects);

// Vertices that primitiveCount primitives of type take; 0 for a type that is
// not one.
UINT verticesOf(D3DPRIMITIVETYPE type, UINT primitiveCount);
HRESULT checkDrawPrimitiveUP(bool inScene, D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                             UINT stride);

bool isSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type);
bool isTextureStage(DWORD stage);
bool isConstantRange(UINT start, UINT count);
bool isIntConstantRange(UINT start, UINT count);
bool isBoolConstantRange(UINT start, UINT count);
