// Direct3D 9's default depth state (test less-or-equal, writes on, over the
// automatic depth buffer) costs every fragment a read and a write, which on
// a software rasteriser is a tenth of a full-screen pass. The program never
// changes that state and draws its quads at depth 0, the near plane, which
// passes a less-or-equal test against every value a depth buffer can hold:
// what such a draw leaves in the colour never depends on the depth buffer,
// only what it leaves in the depth buffer does (zeros where it drew). So a
// draw at depth 0 that covers the whole buffer needs no test: the buffer
// ends holding 0 everywhere, which a clear to 0 gives at a fraction of the
// cost. Once the buffer holds 0 everywhere, a later draw at 0 writes 0 over
// 0 and needs nothing at all. Any other depth use makes the buffer unknown
// again, and the test runs as always.
#include <cstring>

#include "gfx/gl/device.h"
#include "gfx/gl/surface.h"

namespace {

struct ScreenVertex {
    float x, y, z, rhw;
};

ScreenVertex vertexAt(const void* vertices, UINT stride, UINT index) {
    ScreenVertex vertex;
    std::memcpy(&vertex, static_cast<const unsigned char*>(vertices) + size_t(stride) * index, sizeof vertex);
    return vertex;
}

bool allAtNearPlane(const void* vertices, UINT stride, UINT count) {
    for (UINT i = 0; i < count; ++i)
        if (vertexAt(vertices, stride, i).z != 0.0f) return false;
    return true;
}

// Twice the signed area; positive for a triangle that runs clockwise on
// screen (y grows downwards), which the default culling keeps.
float clockwiseArea(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
    return (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
}

// A strip of two triangles over an axis-aligned rectangle that reaches past
// every pixel centre of a width x height target, both triangles kept by the
// culling: every pixel is drawn. The program's full-screen quad is one.
bool coversTarget(const void* vertices, UINT stride, UINT width, UINT height) {
    ScreenVertex v[4];
    for (UINT i = 0; i < 4; ++i) {
        v[i] = vertexAt(vertices, stride, i);
        if (!(v[i].rhw > 0.0f)) return false;  // behind the eye, or not a number
    }
    // v1 and v2 share the diagonal, v0 and v3 are the other two corners.
    bool rectangle = v[0].x == v[1].x ? (v[0].y == v[2].y && v[3].x == v[2].x && v[3].y == v[1].y)
                                      : (v[0].y == v[1].y && v[0].x == v[2].x && v[3].x == v[1].x && v[3].y == v[2].y);
    if (!rectangle || v[0].x == v[3].x || v[0].y == v[3].y) return false;
    float left = v[0].x < v[3].x ? v[0].x : v[3].x, right = v[0].x < v[3].x ? v[3].x : v[0].x;
    float top = v[0].y < v[3].y ? v[0].y : v[3].y, bottom = v[0].y < v[3].y ? v[3].y : v[0].y;
    if (!(left <= -0.5f && top <= -0.5f && right >= float(width) - 0.5f && bottom >= float(height) - 0.5f))
        return false;
    // A strip's second triangle is v2, v1, v3 in winding order.
    return clockwiseArea(v[0], v[1], v[2]) > 0.0f && clockwiseArea(v[2], v[1], v[3]) > 0.0f;
}

}  // namespace

DepthNeed GlDevice::depthNeedOf(const GlProgram& program, D3DPRIMITIVETYPE type, UINT primitiveCount,
                                const void* vertices, UINT stride, UINT vertexCount) {
    if (!depthRenderbuffer_ || !renderTarget_->hasDepth()) return DepthNeed::none;  // no depth buffer in the draw
    if (program.writesDepth || !allAtNearPlane(vertices, stride, vertexCount)) {
        depthAllZero_ = false;
        return DepthNeed::test;
    }
    if (depthAllZero_) return DepthNeed::none;
    // The buffer may be larger than the target; then a draw cannot cover it.
    bool wholeBuffer = renderTarget_->width() == depthWidth() && renderTarget_->height() == depthHeight();
    if (wholeBuffer && !program.mayDiscard && type == D3DPT_TRIANGLESTRIP && primitiveCount == 2 &&
        coversTarget(vertices, stride, renderTarget_->width(), renderTarget_->height())) {
        depthAllZero_ = true;
        return DepthNeed::zeroEverywhere;
    }
    return DepthNeed::test;
}

void GlDevice::clearDepthToNearPlane(bool intoWindow) {
    // The depth buffer is not the window's: it hangs on the target's own
    // frame buffer.
    if (intoWindow) glBindFramebuffer(GL_DRAW_FRAMEBUFFER, renderTarget_->framebuffer());
    glClearDepth(0.0);
    glClear(GL_DEPTH_BUFFER_BIT);
    if (intoWindow) glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
}

void GlDevice::noteDepthClear(bool wholeTarget, float z) {
    bool wholeBuffer =
        wholeTarget && renderTarget_->width() == depthWidth() && renderTarget_->height() == depthHeight();
    depthAllZero_ = z == 0.0f && (wholeBuffer || depthAllZero_);
}
