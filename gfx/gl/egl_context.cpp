#include "gfx/gl/gl_context_calls.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>

#include "gfx/gl/extension_list.h"

namespace {

std::string eglErrorText(const char* call) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", unsigned(eglGetError()));
    return std::string(call) + " failed (EGL error " + code + ")";
}

// The surfaceless platform first: it opens no connection to any display
// server, so DISPLAY or a Wayland socket cannot change what it answers.
EGLDisplay openDisplay() {
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay && extensionListHas(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) return display;
    }
    EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) return display;
    return EGL_NO_DISPLAY;
}

struct EglContext : GlContext {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;  // a 1x1 pbuffer where contexts need a surface
};

EglContext* eglContextOf(GlContext* context) { return static_cast<EglContext*>(context); }

void destroyEglContext(GlContext* base) {
    EglContext* context = eglContextOf(base);
    if (context->display != EGL_NO_DISPLAY) {
        eglMakeCurrent(context->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (context->surface != EGL_NO_SURFACE) eglDestroySurface(context->display, context->surface);
        if (context->context != EGL_NO_CONTEXT) eglDestroyContext(context->display, context->context);
        // NOTE: no eglTerminate. An EGL display is one per process anyway,
        // and Mesa's eglTerminate unloads the driver, whose allocation for
        // the process (see tests/sanitizers/lsan.supp) then has no module
        // left to be known by.
    }
    delete context;
}

// The context has no window: current on its pbuffer, or on none.
bool makeEglContextCurrent(GlContext* base, bool) {
    EglContext* context = eglContextOf(base);
    return eglMakeCurrent(context->display, context->surface, context->surface, context->context);
}

bool setEglSwapInterval(GlContext*, int) { return false; }

void swapEglBuffers(GlContext*) {}

}  // namespace

GlContext* createWindowlessGlContext(std::string* why) {
    auto* result = new EglContext();
    result->makeCurrent = makeEglContextCurrent;
    result->setSwapInterval = setEglSwapInterval;
    result->swapBuffers = swapEglBuffers;
    result->destroy = destroyEglContext;
    result->hasWindow = false;
    result->display = openDisplay();
    if (result->display == EGL_NO_DISPLAY) {
        *why = "no EGL display can be opened";
        delete result;
        return nullptr;
    }
    bool needsSurface =
        !extensionListHas(eglQueryString(result->display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context");
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE,
                                       needsSurface ? EGL_PBUFFER_BIT : 0, EGL_NONE};
    const EGLint contextAttributes[] = {
        EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    const EGLint pbufferAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglBindAPI(EGL_OPENGL_API)) {
        *why = "the EGL display offers no desktop OpenGL";
    } else if (!eglChooseConfig(result->display, configAttributes, &config, 1, &count) || count < 1) {
        *why = "the EGL display has no OpenGL configuration";
    } else if ((result->context = eglCreateContext(result->display, config, EGL_NO_CONTEXT, contextAttributes)) ==
               EGL_NO_CONTEXT) {
        *why = "the driver refused a 3.3 core context (" + eglErrorText("eglCreateContext") + ")";
    } else if (needsSurface && (result->surface = eglCreatePbufferSurface(result->display, config,
                                                                          pbufferAttributes)) == EGL_NO_SURFACE) {
        *why = eglErrorText("eglCreatePbufferSurface");
    } else if (!eglMakeCurrent(result->display, result->surface, result->surface, result->context)) {
        *why = eglErrorText("eglMakeCurrent");
    } else {
        return result;
    }
    destroyGlContext(result);
    return nullptr;
}
