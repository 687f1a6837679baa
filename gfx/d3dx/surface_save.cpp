// D3DXSaveSurfaceToFileA for surfaces whose pixels are in memory (what
// GetRenderTargetData fills): PNG from the 8-bit formats, PFM from the
// float format. NOTE: D3DX converts any format to any file format; this
// subset writes the pairs above and refuses the others, and, like
// GetRenderTargetData's callers on Windows, reads a render target only
// after it has been copied into memory. It touches no GL, so frames can be
// saved on other threads while the device draws the next.
#include "gfx/d3dx/image_encoding.h"
#include "gfx/d3dx/image_file.h"
#include "gfx/d3dx9.h"

namespace {

bool areaOf(const GlSurfaceMemory& pixels, const RECT* rect, ImageArea* area) {
    if (!rect) {
        *area = {0, 0, pixels.width, pixels.height};
        return true;
    }
    if (rect->left < 0 || rect->top < 0 || rect->right <= rect->left || rect->bottom <= rect->top ||
        UINT(rect->right) > pixels.width || UINT(rect->bottom) > pixels.height)
        return false;
    *area = {UINT(rect->left), UINT(rect->top), UINT(rect->right - rect->left), UINT(rect->bottom - rect->top)};
    return true;
}

}  // namespace

HRESULT WINAPI D3DXSaveSurfaceToFileA(LPCSTR pDestFile, D3DXIMAGE_FILEFORMAT DestFormat, LPDIRECT3DSURFACE9 pSrcSurface,
                                      const PALETTEENTRY*, const RECT* pSrcRect) {
    GlSurfaceMemory pixels;
    ImageArea area;
    if (!pDestFile || !*pDestFile || !pSrcSurface || !glSurfaceMemoryOf(pSrcSurface, &pixels) ||
        !areaOf(pixels, pSrcRect, &area))
        return D3DERR_INVALIDCALL;
    bool eightBit = pixels.format == D3DFMT_X8R8G8B8 || pixels.format == D3DFMT_A8R8G8B8;
    if (DestFormat == D3DXIFF_PNG && eightBit)
        return writeImageFile(pDestFile, [&](FILE* stream) { return writePng(stream, pixels, area); });
    if (DestFormat == D3DXIFF_PFM && pixels.format == D3DFMT_A32B32G32R32F)
        return writeImageFile(pDestFile, [&](FILE* stream) { return writePfm(stream, pixels, area); });
    return D3DERR_INVALIDCALL;
}
