#include "gfx/d3dx/kept_fills.h"

#include <mutex>

#include "gfx/common/d3d9_rules.h"
#include "gfx/gl/vertex_program.h"

namespace {

struct KeptFill {
    FillOrigin origin;
    std::vector<std::vector<uint8_t>> levels;
};

std::mutex keptMutex;
KeptFill kept;

bool sameOrigin(const FillOrigin& a, const FillOrigin& b) {
    return a.glslVersion == b.glslVersion && a.format == b.format && a.width == b.width && a.height == b.height &&
           a.depth == b.depth && a.levels == b.levels && a.renderer == b.renderer && a.container == b.container;
}

size_t levelBytes(const FillOrigin& origin, const GlFormat& format, UINT level) {
    return size_t(levelSize(origin.width, level)) * levelSize(origin.height, level) * levelSize(origin.depth, level) *
           format.bytesPerTexel;
}

// Tight rows both ways while the texels move, and the caller's after.
struct TightRows {
    GLint pack = 4, unpack = 4, rowLength = 0, imageHeight = 0;
    GLint packBuffer = 0, unpackBuffer = 0;
    TightRows() {
        glGetIntegerv(GL_PACK_ALIGNMENT, &pack);
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpack);
        glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
        glGetIntegerv(GL_UNPACK_IMAGE_HEIGHT, &imageHeight);
        glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
        glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpackBuffer);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, 0);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    }
    ~TightRows() {
        glPixelStorei(GL_PACK_ALIGNMENT, pack);
        glPixelStorei(GL_UNPACK_ALIGNMENT, unpack);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
        glPixelStorei(GL_UNPACK_IMAGE_HEIGHT, imageHeight);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, GLuint(packBuffer));
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, GLuint(unpackBuffer));
    }
};

}  // namespace

FillOrigin fillOrigin(const std::vector<uint32_t>& container, const GlTextureInfo& info) {
    FillOrigin origin;
    origin.container = container;
    origin.glslVersion = glslVersionOfCurrentContext();
    const GLubyte* renderer = glGetString(GL_RENDERER);
    origin.renderer = renderer ? reinterpret_cast<const char*>(renderer) : "";
    origin.format = info.format;
    origin.width = info.width;
    origin.height = info.height;
    origin.depth = info.depth;
    origin.levels = info.levels;
    return origin;
}

bool refillFromKept(const FillOrigin& origin, const GlFormat& format, GLuint volume) {
    std::lock_guard<std::mutex> lock(keptMutex);
    if (kept.levels.empty() || !sameOrigin(kept.origin, origin)) return false;
    TightRows rows;
    glBindTexture(GL_TEXTURE_3D, volume);
    for (UINT level = 0; level < origin.levels; ++level)
        glTexSubImage3D(GL_TEXTURE_3D, GLint(level), 0, 0, 0, GLsizei(levelSize(origin.width, level)),
                        GLsizei(levelSize(origin.height, level)), GLsizei(levelSize(origin.depth, level)),
                        format.pixelFormat, format.pixelType, kept.levels[level].data());
    glBindTexture(GL_TEXTURE_3D, 0);
    return true;
}

void keepFill(const FillOrigin& origin, const GlFormat& format, GLuint volume) {
    KeptFill fill{origin, std::vector<std::vector<uint8_t>>(origin.levels)};
    TightRows rows;
    glBindTexture(GL_TEXTURE_3D, volume);
    for (UINT level = 0; level < origin.levels; ++level) {
        fill.levels[level].resize(levelBytes(origin, format, level));
        glGetTexImage(GL_TEXTURE_3D, GLint(level), format.pixelFormat, format.pixelType, fill.levels[level].data());
    }
    glBindTexture(GL_TEXTURE_3D, 0);
    std::lock_guard<std::mutex> lock(keptMutex);
    kept = std::move(fill);
}
