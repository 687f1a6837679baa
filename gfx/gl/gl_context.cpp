#include "gfx/gl/gl_context_calls.h"

void destroyGlContext(GlContext* context) {
    if (context) context->destroy(context);
}

bool makeGlContextCurrent(GlContext* context, bool windowAlive) { return context->makeCurrent(context, windowAlive); }

bool setGlSwapInterval(GlContext* context, int interval) { return context->setSwapInterval(context, interval); }

void swapGlBuffers(GlContext* context) { context->swapBuffers(context); }

bool glContextHasWindow(const GlContext* context) { return context->hasWindow; }

void sizeGlDrawable(GlContext* context, int width, int height) {
    if (context->sizeDrawable) context->sizeDrawable(context, width, height);
}
