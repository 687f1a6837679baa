// The back buffer and the window. The back buffer has a renderbuffer of its
// own, which Present copies into the window with one flip; but when nothing
// can tell the difference, its draws go straight into the window's frame
// buffer instead, and Present only swaps: one full-screen copy a frame less.
// Nothing can tell when the swap effect is discard (what the back buffer
// holds after a Present is undefined), the window's client area has the back
// buffer's size (Present would scale), its frame buffer has the back
// buffer's channels, and nobody reads the back buffer before it is
// presented. Whatever needs the pixels in the renderbuffer after all (a
// read, a draw that needs the depth buffer, a Present of part of it, a
// window resized meanwhile) has them copied there first, and the frame goes
// on there as before.
//
// NOTE: after a swap, what the window's back buffer holds is undefined in GL,
// as the back buffer's contents after a discard Present are in Direct3D 9.
// Mesa's software rasteriser swaps by copying, so it holds the frame just
// presented, which a later read or a Present without draws then finds, as
// they found it in the renderbuffer.
#include "gfx/gl/device.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "gfx/gl/gl_context.h"
#include "gfx/gl/surface.h"
#include "win32/common/native_window.h"

void GlDevice::checkWindowFramebuffer() {
    // A context without a window has no frame buffer of its own: the back
    // buffer stays in its renderbuffer.
    windowTakesBackBuffer_ = false;
    if (!glContextHasWindow(context_)) return;
    // Called with the window's frame buffer bound, right after the context
    // is made.
    GLint bits[4] = {};
    const GLenum sizes[4] = {GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE,
                             GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE};
    for (int c = 0; c < 4; ++c)
        glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_BACK_LEFT, sizes[c], &bits[c]);
    // The back buffer formats have eight bits a channel; X8R8G8B8 reads its
    // alpha as 1 whatever is stored.
    bool alphaKept = backBuffer_->format()->swizzle[3] == GL_ONE || bits[3] == 8;
    windowTakesBackBuffer_ = bits[0] == 8 && bits[1] == 8 && bits[2] == 8 && alphaKept;
}

// What of the client area the frame is presented to: all of it up to the
// back buffer's size, from the top-left corner. A larger window shows the
// frame at its size with black around it, never scaled up: what the driver
// holds for the window follows what it draws into (sizeGlDrawable), and
// must cost no more than the frame whatever size the window is given.
RECT GlDevice::presentedArea(const RECT& client) {
    RECT area = {0, 0, std::min(client.right - client.left, LONG(backBuffer_->width())),
                 std::min(client.bottom - client.top, LONG(backBuffer_->height()))};
    if (area.right > 0 && area.bottom > 0) sizeGlDrawable(context_, int(area.right), int(area.bottom));
    return area;
}

bool GlDevice::windowMayHoldBackBuffer() {
    if (presentation_.SwapEffect != D3DSWAPEFFECT_DISCARD || !windowTakesBackBuffer_) return false;
    RECT client = {};
    if (!GetClientRect(window_, &client) || !nativeWindowOf(window_)) return false;
    RECT area = presentedArea(client);
    return LONG(backBuffer_->width()) == area.right && LONG(backBuffer_->height()) == area.bottom;
}

bool GlDevice::placeBackBufferForDraw(bool needsDepthBuffer) {
    // The first use since the last Present decides where this frame goes;
    // nothing of the frame before need come along, since the back buffer
    // holds nothing defined after a discard Present.
    if (!backBufferUsedSincePresent_) {
        backBufferUsedSincePresent_ = true;
        bool intoWindow = !needsDepthBuffer && windowMayHoldBackBuffer();
        backBufferPlace_ = intoWindow ? BackBufferPlace::window : BackBufferPlace::renderbuffer;
        return intoWindow;
    }
    if (backBufferPlace_ == BackBufferPlace::window && !needsDepthBuffer) return true;
    bringBackBufferHome();
    return false;
}

void GlDevice::bringBackBufferHome() {
    if (backBufferPlace_ == BackBufferPlace::renderbuffer) return;
    if (nativeWindowOf(window_)) {
        GLint width = GLint(backBuffer_->width()), height = GLint(backBuffer_->height());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_BACK);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, backBuffer_->framebuffer());
        bound_.drawFramebuffer = backBuffer_->framebuffer();
        glBlitFramebuffer(0, 0, width, height, 0, height, width, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    backBufferPlace_ = BackBufferPlace::renderbuffer;
}

void GlDevice::prepareBackBufferRead() {
    if (!makeCurrent()) return;
    if (!bound_.valid) restoreGlState();
    bringBackBufferHome();
    backBufferUsedSincePresent_ = true;
}

namespace {

// While nothing of the window can be seen, a frame in a quarter of a second
// is plenty: the loop still polls the keys and the queue at that rate, and
// the frames cost what they cost, not eight cores (an unmapped or
// off-screen window drew as fast as llvmpipe could).
constexpr auto kUnseenFrameTime = std::chrono::milliseconds(250);

void restWhileUnseen(HWND window) {
    static std::chrono::steady_clock::time_point lastUnseen;
    auto now = std::chrono::steady_clock::now();
    if (!windowIsUnseen(window)) {
        lastUnseen = {};
        return;
    }
    if (lastUnseen != std::chrono::steady_clock::time_point{} && now < lastUnseen + kUnseenFrameTime)
        std::this_thread::sleep_until(lastUnseen + kUnseenFrameTime);
    lastUnseen = std::chrono::steady_clock::now();
}

}  // namespace

HRESULT GlDevice::Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride, const RGNDATA*) {
    restWhileUnseen(window_);
    struct FrameEnd {
        GlDevice* device;
        ~FrameEnd() { device->frameWatch_.frameEnds(); }
    } frameEnd{this};
    // Direct3D 9 refuses to present inside a scene.
    if (inScene_ || !backBuffer_) return D3DERR_INVALIDCALL;
    if (hDestWindowOverride && hDestWindowOverride != window_) return D3DERR_INVALIDCALL;
    RECT client = {};
    if (!GetClientRect(window_, &client)) return D3DERR_INVALIDCALL;
    // NOTE: once the X connection is gone, Mesa's software GLX lets its
    // rasteriser threads write window buffers it has already given up (seen
    // as crashes in those threads under Xvfb, in one of six server losses):
    // nothing goes to a window whose display is lost or that is destroyed.
    if (!nativeWindowOf(window_)) return D3DERR_DEVICELOST;
    if (!makeCurrent()) return D3DERR_INVALIDCALL;
    if (!bound_.valid) restoreGlState();
    frameWatch_.tellWatchdogTheRunningPass();
    backBufferUsedSincePresent_ = false;
    // A window that is never shown: the frame ends here, and the back
    // buffer keeps what was drawn, as a copy swap effect keeps it. The
    // frame's draws go to the rasteriser now, as a swap would send them:
    // else they waited for whatever came next to flush them, and a read of
    // an earlier frame's target (tovu-render's) ran with the rasteriser idle.
    if (!glContextHasWindow(context_)) {
        glFlush();
        frameWatch_.forgetPasses();
        return D3D_OK;
    }
    if (backBufferPlace_ == BackBufferPlace::window && !pSourceRect && !pDestRect && windowMayHoldBackBuffer()) {
        swapAndPace();
        frameWatch_.forgetPasses();
        checkGlErrors("Present");
        return D3D_OK;
    }
    bringBackBufferHome();
    RECT dest = presentedArea(client);
    LONG clientHeight = dest.bottom;
    RECT source = {0, 0, LONG(backBuffer_->width()), LONG(backBuffer_->height())};
    if (pSourceRect) source = *pSourceRect;
    if (pDestRect) dest = *pDestRect;
    if (dest.right > dest.left && dest.bottom > dest.top && source.right > source.left && source.bottom > source.top) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, backBuffer_->framebuffer());
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        bound_.drawFramebuffer = 0;
        bool sameSize = dest.right - dest.left == source.right - source.left &&
                        dest.bottom - dest.top == source.bottom - source.top;
        // The one flip: Direct3D's top row goes to the window's top.
        glBlitFramebuffer(source.left, source.top, source.right, source.bottom, dest.left, clientHeight - dest.top,
                          dest.right, clientHeight - dest.bottom, GL_COLOR_BUFFER_BIT,
                          sameSize ? GL_NEAREST : GL_LINEAR);
    }
    swapAndPace();
    frameWatch_.forgetPasses();
    checkGlErrors("Present");
    return D3D_OK;
}

// The wait comes before the swap, as a display shows a frame at its vertical
// blank. The draws are flushed first, so that the rasteriser works on them
// meanwhile. And a server that stops taking frames during the wait is met in
// the swap, inside the frame, where the frame watch tells of it: waiting
// after the swap, the next call to wait for the server was as often the
// message loop's (the screen saver's query), outside any frame, and tovu
// froze without a word.
void GlDevice::swapAndPace() {
    PresentPacing::Clock::time_point release = pacing_.releaseTime(PresentPacing::Clock::now());
    if (release > PresentPacing::Clock::now()) {
        glFlush();
        std::this_thread::sleep_until(release);
    }
    swapGlBuffers(context_);
}
