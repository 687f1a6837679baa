// The texels of the last volume fill, kept with what they came from. A
// texture shader computes each texel from its position and size alone, so
// the same byte code, translated to the same GLSL for the same driver, into
// a volume of the same size, levels and format fills the same texels: a
// load whose texture shader did not change gets them again without drawing
// them. The volume is a new one all the same, its texels those a fill gives.
#pragma once

#include <string>
#include <vector>

#include "gfx/gl/device_access.h"
#include "gfx/gl/format_table.h"

struct FillOrigin {
    std::vector<uint32_t> container;
    int glslVersion = 0;
    std::string renderer;  // the driver's name for itself
    D3DFORMAT format = D3DFMT_UNKNOWN;
    UINT width = 0, height = 0, depth = 0, levels = 0;
};

// The fill's origin for the volume of info on the current context.
FillOrigin fillOrigin(const std::vector<uint32_t>& container, const GlTextureInfo& info);

// Uploads the kept texels of a fill of the same origin into the volume
// (bound to GL_TEXTURE_3D on the current context); false when none is kept.
bool refillFromKept(const FillOrigin& origin, const GlFormat& format, GLuint volume);

// Reads the volume's texels back, once its fill is drawn, and keeps them
// in place of the last ones.
void keepFill(const FillOrigin& origin, const GlFormat& format, GLuint volume);
