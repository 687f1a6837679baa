// D3DXFillTexture: the callback on the CPU for every texel of every level,
// row by row from the top-left texel, then one upload per level.
#include <vector>

#include "gfx/common/d3d9_rules.h"
#include "gfx/common/reload_stages.h"
#include "gfx/d3dx9.h"
#include "gfx/gl/device_access.h"
#include "gfx/gl/format_table.h"

namespace {

void fillLevel(LPD3DXFILL2D function, LPVOID data, const GlFormat& format, UINT width, UINT height,
               std::vector<uint8_t>* texels) {
    texels->resize(size_t(width) * height * format.bytesPerTexel);
    const D3DXVECTOR2 size{1.0f / float(width), 1.0f / float(height)};
    uint8_t* out = texels->data();
    for (UINT y = 0; y < height; ++y) {
        for (UINT x = 0; x < width; ++x) {
            const D3DXVECTOR2 centre{(float(x) + 0.5f) / float(width), (float(y) + 0.5f) / float(height)};
            D3DXVECTOR4 value{0.0f, 0.0f, 0.0f, 0.0f};
            function(&value, &centre, &size, data);
            const float rgba[4] = {value.x, value.y, value.z, value.w};
            format.storeTexel(rgba, out);
            out += format.bytesPerTexel;
        }
    }
}

}  // namespace

HRESULT WINAPI D3DXFillTexture(LPDIRECT3DTEXTURE9 pTexture, LPD3DXFILL2D pFunction, LPVOID pData) {
    if (!pTexture || !pFunction) return D3DERR_INVALIDCALL;
    ReloadStageTimer timer(ReloadStage::textureFill);
    GlTextureInfo info;
    if (!glTextureInfoOf(pTexture, &info) || info.target != GL_TEXTURE_2D) return D3DERR_INVALIDCALL;
    const GlFormat* format = glFormatOf(info.format);
    if (!format || !format->storeTexel) return D3DERR_INVALIDCALL;

    // Every callback runs before GL is touched: the callback may be anything.
    std::vector<std::vector<uint8_t>> levels(info.levels);
    for (UINT level = 0; level < info.levels; ++level) {
        UINT width = levelSize(info.width, level), height = levelSize(info.height, level);
        fillLevel(pFunction, pData, *format, width, height, &levels[level]);
    }
    if (!makeTextureDeviceCurrent(pTexture)) return D3DERR_INVALIDCALL;
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, info.name);
    for (UINT level = 0; level < info.levels; ++level) {
        UINT width = levelSize(info.width, level), height = levelSize(info.height, level);
        // NOTE: rows go up in memory order, so row 0 is Direct3D's top row.
        glTexSubImage2D(GL_TEXTURE_2D, GLint(level), 0, 0, GLsizei(width), GLsizei(height), format->pixelFormat,
                        format->pixelType, levels[level].data());
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    forgetBoundGlState(pTexture);
    return D3D_OK;
}
