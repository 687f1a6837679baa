#include "gfx/gl/gl_context_calls.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>

#include "gfx/gl/extension_list.h"

namespace {

const char* eglErrorName(EGLint error) {
    switch (error) {
    case EGL_SUCCESS: return "EGL_SUCCESS";
    case EGL_NOT_INITIALIZED: return "EGL_NOT_INITIALIZED";
    case EGL_BAD_ACCESS: return "EGL_BAD_ACCESS";
    case EGL_BAD_ALLOC: return "EGL_BAD_ALLOC";
    case EGL_BAD_ATTRIBUTE: return "EGL_BAD_ATTRIBUTE";
    case EGL_BAD_CONFIG: return "EGL_BAD_CONFIG";
    case EGL_BAD_CONTEXT: return "EGL_BAD_CONTEXT";
    case EGL_BAD_CURRENT_SURFACE: return "EGL_BAD_CURRENT_SURFACE";
    case EGL_BAD_DISPLAY: return "EGL_BAD_DISPLAY";
    case EGL_BAD_MATCH: return "EGL_BAD_MATCH";
    case EGL_BAD_NATIVE_PIXMAP: return "EGL_BAD_NATIVE_PIXMAP";
    case EGL_BAD_NATIVE_WINDOW: return "EGL_BAD_NATIVE_WINDOW";
    case EGL_BAD_PARAMETER: return "EGL_BAD_PARAMETER";
    case EGL_BAD_SURFACE: return "EGL_BAD_SURFACE";
    case EGL_CONTEXT_LOST: return "EGL_CONTEXT_LOST";
    default: return nullptr;
    }
}

// "CALL failed (EGL_BAD_MATCH)", from the thread's last EGL error.
std::string eglFailure(const char* call) {
    EGLint error = eglGetError();
    char code[16];
    std::snprintf(code, sizeof code, "0x%04X", unsigned(error));
    const char* name = eglErrorName(error);
    return std::string(call) + " failed (" + (name ? name : code) + ")";
}

EGLDisplay initialized(EGLDisplay display, const char* gotBy, std::string* why) {
    if (display == EGL_NO_DISPLAY) {
        *why = eglFailure(gotBy);
        return EGL_NO_DISPLAY;
    }
    if (eglInitialize(display, nullptr, nullptr)) return display;
    *why = eglFailure("eglInitialize");
    return EGL_NO_DISPLAY;
}

// The surfaceless platform first: it opens no connection to any display
// server, so DISPLAY or a Wayland socket cannot change what it answers.
// *why says what each way answered when neither gave a display.
EGLDisplay openDisplay(std::string* why) {
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    std::string surfaceless = "EGL has no surfaceless platform";
    if (getPlatformDisplay && extensionListHas(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        EGLDisplay display =
            initialized(getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr),
                        "eglGetPlatformDisplayEXT", &surfaceless);
        if (display != EGL_NO_DISPLAY) return display;
        surfaceless = "on Mesa's surfaceless platform " + surfaceless;
    }
    std::string fallback;
    EGLDisplay display = initialized(eglGetDisplay(EGL_DEFAULT_DISPLAY), "eglGetDisplay", &fallback);
    if (display == EGL_NO_DISPLAY) *why = "no EGL display: " + surfaceless + ", and on the default display " + fallback;
    return display;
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

namespace {

// The 3.3 core context on the configuration, current on its pbuffer or on
// none. False with the reason in *why.
bool makeCoreContext(EglContext* result, EGLConfig config, bool needsSurface, std::string* why) {
    const EGLint contextAttributes[] = {
        EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    const EGLint pbufferAttributes[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    result->context = eglCreateContext(result->display, config, EGL_NO_CONTEXT, contextAttributes);
    if (result->context == EGL_NO_CONTEXT) {
        *why = "the driver refused a 3.3 core context (" + eglFailure("eglCreateContext") + ")";
        return false;
    }
    if (needsSurface) {
        result->surface = eglCreatePbufferSurface(result->display, config, pbufferAttributes);
        if (result->surface == EGL_NO_SURFACE) {
            *why = eglFailure("eglCreatePbufferSurface");
            return false;
        }
    }
    if (eglMakeCurrent(result->display, result->surface, result->surface, result->context)) return true;
    *why = eglFailure("eglMakeCurrent");
    return false;
}

// A context, or null with the reason in *why, and in *failure whether no
// OpenGL could be had through EGL at all (noCoreContexts) or only no 3.3
// core context of it (noContext).
GlContext* createEglContext(std::string* why, CheckContext* failure) {
    auto* result = new EglContext();
    result->makeCurrent = makeEglContextCurrent;
    result->setSwapInterval = setEglSwapInterval;
    result->swapBuffers = swapEglBuffers;
    result->destroy = destroyEglContext;
    result->hasWindow = false;
    *failure = CheckContext::noCoreContexts;
    result->display = openDisplay(why);
    if (result->display == EGL_NO_DISPLAY) {
        delete result;
        return nullptr;
    }
    bool needsSurface =
        !extensionListHas(eglQueryString(result->display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context");
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE,
                                       needsSurface ? EGL_PBUFFER_BIT : 0, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglBindAPI(EGL_OPENGL_API)) {
        *why = "the EGL display offers no desktop OpenGL (" + eglFailure("eglBindAPI") + ")";
    } else if (!eglChooseConfig(result->display, configAttributes, &config, 1, &count) || count < 1) {
        *why = "the EGL display has no OpenGL configuration";
    } else {
        // There is OpenGL: what fails now is a context of it.
        *failure = CheckContext::noContext;
        if (makeCoreContext(result, config, needsSurface, why)) return result;
    }
    destroyGlContext(result);
    return nullptr;
}

}  // namespace

GlContext* createWindowlessGlContext(std::string* why) {
    CheckContext failure;
    return createEglContext(why, &failure);
}

CheckContext makeWindowlessCheckContext(std::string* why) {
    CheckContext failure;
    // The check's process ends without giving it back.
    return createEglContext(why, &failure) ? CheckContext::made : failure;
}
