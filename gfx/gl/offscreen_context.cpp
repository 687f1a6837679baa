// The context API for windows that are never shown (win32/offscreen): EGL
// without a window, on Mesa's surfaceless platform where there is one, so
// that no display server is needed, else on the default display with a
// small pbuffer (egl_context.cpp). Nothing is ever drawn to a screen.
#include "gfx/gl/gl_context_calls.h"

GlContext* createGlContext(const NativeWindow&, std::string* why) { return createWindowlessGlContext(why); }

CheckContext makeDriverCheckContext(std::string* why) { return makeWindowlessCheckContext(why); }
