#include "gfx/gl/gl_context_calls.h"

#include <algorithm>

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include "gfx/gl/extension_list.h"
#include "gfx/gl/frame_watchdog.h"
#include "win32/x11/dead_connection_guard.h"
#include "win32/x11/native_window.h"
#include "win32/x11/x11_connection.h"

namespace {

constexpr int kContextMajorVersion = 0x2091;  // GLX_CONTEXT_MAJOR_VERSION_ARB
constexpr int kContextMinorVersion = 0x2092;  // GLX_CONTEXT_MINOR_VERSION_ARB
constexpr int kContextFlags = 0x2094;         // GLX_CONTEXT_FLAGS_ARB
constexpr int kContextProfileMask = 0x9126;   // GLX_CONTEXT_PROFILE_MASK_ARB
constexpr int kContextCoreProfileBit = 0x1;   // GLX_CONTEXT_CORE_PROFILE_BIT_ARB
constexpr int kContextDebugBit = 0x1;         // GLX_CONTEXT_DEBUG_BIT_ARB
#ifdef NDEBUG
constexpr bool kDebugBuild = false;
#else
constexpr bool kDebugBuild = true;
#endif

typedef GLXContext (*CreateContextAttribsFn)(Display*, GLXFBConfig, GLXContext, Bool, const int*);
typedef void (*SwapIntervalExtFn)(Display*, GLXDrawable, int);
typedef int (*SwapIntervalMesaFn)(unsigned int);
typedef int (*SwapIntervalSgiFn)(int);

void* glxProc(const char* name) {
    return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

// NOTE: a refused glXCreateContextAttribsARB is reported as an X error, and
// Xlib's default handler ends the process. Errors during creation are caught
// here and turned into a failed creation.
bool gXErrorSeen = false;
int recordXError(Display*, XErrorEvent*) {
    gXErrorSeen = true;
    return 0;
}

GLXFBConfig configForVisual(Display* display, int screen, VisualID visual) {
    int count = 0;
    GLXFBConfig* configs = glXGetFBConfigs(display, screen, &count);
    GLXFBConfig chosen = nullptr;
    int chosenExtras = 1 << 30;
    for (int i = 0; i < count; ++i) {
        int id = 0, doubleBuffer = 0, renderType = 0, drawableType = 0;
        int depth = 0, stencil = 0, samples = 0;
        glXGetFBConfigAttrib(display, configs[i], GLX_VISUAL_ID, &id);
        glXGetFBConfigAttrib(display, configs[i], GLX_DOUBLEBUFFER, &doubleBuffer);
        glXGetFBConfigAttrib(display, configs[i], GLX_RENDER_TYPE, &renderType);
        glXGetFBConfigAttrib(display, configs[i], GLX_DRAWABLE_TYPE, &drawableType);
        glXGetFBConfigAttrib(display, configs[i], GLX_DEPTH_SIZE, &depth);
        glXGetFBConfigAttrib(display, configs[i], GLX_STENCIL_SIZE, &stencil);
        glXGetFBConfigAttrib(display, configs[i], GLX_SAMPLES, &samples);
        if (VisualID(id) != visual || !doubleBuffer || !(renderType & GLX_RGBA_BIT) || !(drawableType & GLX_WINDOW_BIT))
            continue;
        // The window only ever receives a blit: depth, stencil and samples
        // in its own frame buffer would be memory for nothing.
        int extras = depth + stencil + 64 * samples;
        if (extras < chosenExtras) {
            chosen = configs[i];
            chosenExtras = extras;
        }
    }
    if (configs) XFree(configs);
    return chosen;
}

bool glxUsable(Display* display, int screen) {
    int errorBase = 0, eventBase = 0, major = 0, minor = 0;
    if (!glXQueryExtension(display, &errorBase, &eventBase)) return false;
    if (!glXQueryVersion(display, &major, &minor) || major < 1 || (major == 1 && minor < 3)) return false;
    const char* extensions = glXQueryExtensionsString(display, screen);
    return extensionListHas(extensions, "GLX_ARB_create_context") &&
           extensionListHas(extensions, "GLX_ARB_create_context_profile");
}

// A 3.3 core context; null with the reason in *why.
GLXContext createCoreContext(Display* display, GLXFBConfig config, std::string* why) {
    auto createContextAttribs = reinterpret_cast<CreateContextAttribsFn>(glxProc("glXCreateContextAttribsARB"));
    if (!createContextAttribs) {
        *why = "glXCreateContextAttribsARB is missing";
        return nullptr;
    }
    // A debug build asks for a debug context, whose driver checks more.
    const int flags = kDebugBuild ? kContextDebugBit : 0;
    const int attribs[] = {kContextMajorVersion,
                           3,
                           kContextMinorVersion,
                           3,
                           kContextProfileMask,
                           kContextCoreProfileBit,
                           kContextFlags,
                           flags,
                           0};
    XSync(display, False);
    gXErrorSeen = false;
    int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(recordXError);
    GLXContext context = createContextAttribs(display, config, nullptr, True, attribs);
    XSync(display, False);
    XSetErrorHandler(previous);
    if (!context || gXErrorSeen) {
        if (context) glXDestroyContext(display, context);
        *why = "the driver refused a 3.3 core context";
        return nullptr;
    }
    return context;
}

// Any configuration that renders RGBA: the test context draws into frame
// buffer objects of its own only.
GLXFBConfig anyRgbaConfig(Display* display, int screen) {
    const int wanted[] = {GLX_RENDER_TYPE, GLX_RGBA_BIT, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, screen, wanted, &count);
    GLXFBConfig chosen = configs && count > 0 ? configs[0] : nullptr;
    if (configs) XFree(configs);
    return chosen;
}

}  // namespace

CheckContext makeDriverCheckContext(std::string* why) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        *why = "no X display could be opened";
        return CheckContext::noCoreContexts;
    }
    // Never the parent's exit handlers, which exit() would run here.
    XSetIOErrorExitHandler(
        display, [](Display*, void*) { _exit(kDriverCheckNoCoreContexts); }, nullptr);
    int screen = DefaultScreen(display);
    if (!glxUsable(display, screen)) {
        *why = "the X server has no GLX 1.3 with core-profile contexts";
        return CheckContext::noCoreContexts;
    }
    GLXFBConfig config = anyRgbaConfig(display, screen);
    if (!config) *why = "GLX has no RGBA configuration";
    GLXContext context = config ? createCoreContext(display, config, why) : nullptr;
    if (!context) return CheckContext::noContext;
    if (glXMakeContextCurrent(display, None, None, context)) return CheckContext::made;
    *why = "the 3.3 core context could not be made current";
    return CheckContext::noContext;
}

namespace {

struct GlxContext : GlContext {
    Display* display = nullptr;
    Window window = 0;  // a child of the program's window, which GL draws
    int width = 0, height = 0;
    GLXContext context = nullptr;
    SwapIntervalExtFn swapIntervalExt = nullptr;
    SwapIntervalMesaFn swapIntervalMesa = nullptr;
    SwapIntervalSgiFn swapIntervalSgi = nullptr;
};

GlxContext* glxContextOf(GlContext* context) { return static_cast<GlxContext*>(context); }

void destroyGlxContext(GlContext* base) {
    DeadConnectionGuard guard;
    GlxContext* context = glxContextOf(base);
    if (glXGetCurrentContext() == context->context) glXMakeContextCurrent(context->display, None, None, nullptr);
    glXDestroyContext(context->display, context->context);
    XDestroyWindow(context->display, context->window);
    delete context;
}

bool makeGlxContextCurrent(GlContext* base, bool windowAlive) {
    DeadConnectionGuard guard;
    GlxContext* context = glxContextOf(base);
    GLXDrawable drawable = windowAlive ? context->window : None;
    return glXMakeContextCurrent(context->display, drawable, drawable, context->context);
}

bool setGlxSwapInterval(GlContext* base, int interval) {
    DeadConnectionGuard guard;
    GlxContext* context = glxContextOf(base);
    if (context->swapIntervalExt) {
        context->swapIntervalExt(context->display, context->window, interval);
        return true;
    }
    if (context->swapIntervalMesa) return context->swapIntervalMesa(unsigned(interval)) == 0;
    // NOTE: the SGI variant cannot switch synchronisation off.
    if (context->swapIntervalSgi && interval > 0) return context->swapIntervalSgi(interval) == 0;
    return false;
}

void sizeGlxDrawable(GlContext* base, int width, int height) {
    DeadConnectionGuard guard;
    GlxContext* context = glxContextOf(base);
    if (width < 1 || height < 1 || (width == context->width && height == context->height)) return;
    XResizeWindow(context->display, context->window, unsigned(width), unsigned(height));
    context->width = width;
    context->height = height;
}

// NOTE: Mesa's GLX gives a window's buffers the window's size and copies
// all of them at each swap: a program window resized to 32767 x 32767 made
// llvmpipe put a 4 GB image to the server, which aborted inside XCB, and
// 16384 x 16384 cost 2.2 GB. So GL draws into a child window that the device
// sizes, which takes no input (its events go to the program's window) and
// shows the program window's black background around it.
Window createDrawable(Display* display, Window parent, const XWindowAttributes& attributes) {
    XSetWindowAttributes set = {};
    set.colormap = attributes.colormap;
    set.background_pixel = BlackPixel(display, DefaultScreen(display));
    set.border_pixel = 0;
    Window child = XCreateWindow(display, parent, 0, 0, unsigned(std::max(attributes.width, 1)),
                                 unsigned(std::max(attributes.height, 1)), 0, attributes.depth, InputOutput,
                                 attributes.visual, CWColormap | CWBackPixel | CWBorderPixel, &set);
    if (child) XMapWindow(display, child);
    return child;
}

void swapGlxBuffers(GlContext* base) {
    DeadConnectionGuard guard;
    GlxContext* context = glxContextOf(base);
    glXSwapBuffers(context->display, context->window);
}

}  // namespace

GlContext* createGlContext(const NativeWindow& native, std::string* why) {
    DeadConnectionGuard guard;
    const X11Connection* connection = currentX11Connection();
    if (!connection) {
        *why = "the X display is gone";
        return nullptr;
    }
    Display* display = connection->display;
    int screen = connection->screen;
    if (!glxUsable(display, screen)) {
        *why = "the X server offers no GLX 1.3 with core-profile contexts";
        return nullptr;
    }
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, native.window, &attributes)) {
        *why = "the window is gone";
        return nullptr;
    }
    GLXFBConfig config = configForVisual(display, screen, XVisualIDFromVisual(attributes.visual));
    if (!config) {
        *why = "no double-buffered GLX configuration matches the window's visual";
        return nullptr;
    }
    GLXContext context = createCoreContext(display, config, why);
    if (!context) return nullptr;
    Window drawable = createDrawable(display, native.window, attributes);
    if (!drawable) {
        glXDestroyContext(display, context);
        *why = "no window to draw in could be made inside the program's";
        return nullptr;
    }
    const char* extensions = glXQueryExtensionsString(display, screen);
    GlxContext* result = new GlxContext();
    result->makeCurrent = makeGlxContextCurrent;
    result->setSwapInterval = setGlxSwapInterval;
    result->swapBuffers = swapGlxBuffers;
    result->destroy = destroyGlxContext;
    result->sizeDrawable = sizeGlxDrawable;
    result->display = display;
    result->window = drawable;
    result->width = std::max(attributes.width, 1);
    result->height = std::max(attributes.height, 1);
    result->context = context;
    if (extensionListHas(extensions, "GLX_EXT_swap_control"))
        result->swapIntervalExt = reinterpret_cast<SwapIntervalExtFn>(glxProc("glXSwapIntervalEXT"));
    if (extensionListHas(extensions, "GLX_MESA_swap_control"))
        result->swapIntervalMesa = reinterpret_cast<SwapIntervalMesaFn>(glxProc("glXSwapIntervalMESA"));
    if (extensionListHas(extensions, "GLX_SGI_swap_control"))
        result->swapIntervalSgi = reinterpret_cast<SwapIntervalSgiFn>(glxProc("glXSwapIntervalSGI"));
    watchFramesOnDisplayConnection(ConnectionNumber(display));
    if (!glXMakeContextCurrent(display, drawable, drawable, context)) {
        destroyGlContext(result);
        *why = "the context cannot be made current on the window";
        return nullptr;
    }
    return result;
}
