#include "gfx/common/d3d9_rules.h"

const DWORD kDefaultSamplerStates[kSamplerStateCount] = {
    0,  // (no state 0)
    D3DTADDRESS_WRAP,
    D3DTADDRESS_WRAP,
    D3DTADDRESS_WRAP,  // ADDRESSU, V, W
    0,                 // BORDERCOLOR
    D3DTEXF_POINT,
    D3DTEXF_POINT,
    D3DTEXF_NONE,  // MAG, MIN, MIP
    0,
    0,
    1,
    0,
    0,
    0,  // LOD bias, max mip level, max anisotropy, sRGB, element, displacement
};

UINT levelSize(UINT size, UINT level) {
    size = level < 32 ? size >> level : 0;
    return size > 0 ? size : 1;
}

// NOTE: Tests on Windows show a level count of 0 giving 6 levels at 32 x 32
// and 9 at 256 x 1 and at 1 x 256 (Wine's d3d9 device tests,
// test_mipmap_levels): the chain follows the largest edge.
UINT fullChainLevels(UINT width, UINT height, UINT depth) {
    UINT largest = width > height ? width : height;
    largest = largest > depth ? largest : depth;
    UINT levels = 1;
    while (largest > 1) {
        largest >>= 1;
        ++levels;
    }
    return levels;
}

HRESULT checkTextureRequest(const TextureRequest& r) {
    // This subset shares no resources between devices or processes.
    if (r.sharedHandle) return D3DERR_INVALIDCALL;
    if (r.width == 0 || r.height == 0 || r.depth == 0) return D3DERR_INVALIDCALL;
    // This subset has no Lock: a dynamic texture or a system-memory copy
    // could never be written, so only the render-target usage and the two
    // pools the device fills itself are offered.
    if (r.usage & ~DWORD(D3DUSAGE_RENDERTARGET)) return D3DERR_INVALIDCALL;
    if (r.pool != D3DPOOL_DEFAULT && r.pool != D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
    // The documentation of D3DUSAGE_RENDERTARGET: only in D3DPOOL_DEFAULT.
    // Volume textures take no render-target usage.
    if ((r.usage & D3DUSAGE_RENDERTARGET) && (r.volume || r.pool != D3DPOOL_DEFAULT)) return D3DERR_INVALIDCALL;
    // NOTE: no public conformance test records a count above the chain; a
    // program's report from Windows has CreateTexture refusing 5 levels for
    // textures smaller than 16 x 16 (Meridian 59, pull request 216), so a
    // count the chain cannot hold is refused rather than cut down.
    if (r.levels > fullChainLevels(r.width, r.height, r.depth)) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

// The documentation of CreateOffscreenPlainSurface: D3DPOOL_MANAGED is not
// allowed. NOTE: this subset has no StretchRect or ColorFill, the only uses
// of a default-pool plain surface, so it offers the two pools whose pixels
// are in memory: system memory (what GetRenderTargetData writes into) and
// scratch.
HRESULT checkOffscreenPlainSurfaceRequest(UINT width, UINT height, D3DPOOL pool, const HANDLE* sharedHandle) {
    if (sharedHandle || width == 0 || height == 0) return D3DERR_INVALIDCALL;
    if (pool != D3DPOOL_SYSTEMMEM && pool != D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

// The documentation of GetRenderTargetData: the source is a render target
// or a level of a render-target texture in the default pool, the
// destination an off-screen plain surface or a texture level in system
// memory; it fails for a multisampled source, another size or another
// format.
HRESULT checkRenderTargetData(const D3DSURFACE_DESC& renderTarget, const D3DSURFACE_DESC& destination) {
    if (!(renderTarget.Usage & D3DUSAGE_RENDERTARGET) || renderTarget.Pool != D3DPOOL_DEFAULT)
        return D3DERR_INVALIDCALL;
    if (destination.Pool != D3DPOOL_SYSTEMMEM || renderTarget.MultiSampleType != D3DMULTISAMPLE_NONE)
        return D3DERR_INVALIDCALL;
    if (renderTarget.Width != destination.Width || renderTarget.Height != destination.Height) return D3DERR_INVALIDCALL;
    if (renderTarget.Format != destination.Format) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

UINT levelCountOf(const TextureRequest& r) {
    return r.levels == 0 ? fullChainLevels(r.width, r.height, r.depth) : r.levels;
}

bool depthFormatHasStencil(D3DFORMAT format) { return format == D3DFMT_D24S8; }

HRESULT checkClear(DWORD count, const D3DRECT* rects, DWORD flags, float z, bool hasDepth, bool hasStencil) {
    (void)count;
    (void)rects;  // any pairing passes: see clearAreaOf
    constexpr DWORD known = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
    // The documentation of Clear in Direct3D 8 asks for at least one flag.
    if (flags == 0 || (flags & ~known)) return D3DERR_INVALIDCALL;
    // The documentation of Clear: it fails for the depth or stencil buffer of
    // a render target without a depth buffer, and for the stencil of a depth
    // buffer that holds none. Tests on Windows show a depth clear refused once
    // the depth surface is unset (Wine's d3d9 device tests,
    // test_depthstenciltest).
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !hasDepth) return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_STENCIL) && !hasStencil) return D3DERR_INVALIDCALL;
    // The documented range of Z.
    if ((flags & D3DCLEAR_ZBUFFER) && !(z >= 0.0f && z <= 1.0f)) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

// NOTE: the documentation asks for a Count of 0 exactly when pRects is
// null, but tests on Windows show Clear(1, NULL) succeeding and clearing the
// whole target, and Clear(0, rect) succeeding and changing nothing (Wine's
// d3d9 visual tests, clear_test): the pointer decides, then the count.
ClearArea clearAreaOf(DWORD count, const D3DRECT* rects) {
    if (!rects) return ClearArea::wholeTarget;
    return count == 0 ? ClearArea::nothing : ClearArea::rectangles;
}

UINT verticesOf(D3DPRIMITIVETYPE type, UINT primitiveCount) {
    switch (type) {
    case D3DPT_POINTLIST: return primitiveCount;
    case D3DPT_LINELIST: return 2 * primitiveCount;
    case D3DPT_LINESTRIP: return primitiveCount + 1;
    case D3DPT_TRIANGLELIST: return 3 * primitiveCount;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return primitiveCount + 2;
    default: return 0;
    }
}

HRESULT checkDrawPrimitiveUP(bool inScene, D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices,
                             UINT stride) {
    // NOTE: the documentation of BeginScene asks for it before any rendering;
    // no test records what Windows does with a draw outside a scene, and
    // refusing it lets a frame that forgets BeginScene show in the unit tests.
    if (!inScene) return D3DERR_INVALIDCALL;
    if (!vertices || stride == 0 || verticesOf(type, 1) == 0) return D3DERR_INVALIDCALL;
    // A count of 0 passes and draws nothing.
    if (primitiveCount > kMaxPrimitiveCount) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

// NOTE: tests on Windows show stages above 15 not refused at all, and
// writes to the samplers far above them corrupting memory (Wine's d3d9
// device tests, test_limits): both devices refuse them instead, since no
// ps_3_0 shader can read them.
bool isTextureStage(DWORD stage) { return stage < kTextureStages; }

bool isSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type) {
    return isTextureStage(sampler) && type >= D3DSAMP_ADDRESSU && DWORD(type) < kSamplerStateCount;
}

bool isConstantRange(UINT start, UINT count) {
    return start <= kPixelShaderConstants && count <= kPixelShaderConstants - start;
}

// The register counts of ps_3_0 as the shader model documents them: 16
// integer registers (i#) and 16 boolean registers (b#).
bool isIntConstantRange(UINT start, UINT count) {
    return start <= kPixelShaderIntConstants && count <= kPixelShaderIntConstants - start;
}

bool isBoolConstantRange(UINT start, UINT count) {
    return start <= kPixelShaderBoolConstants && count <= kPixelShaderBoolConstants - start;
}
