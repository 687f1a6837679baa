#include "bench/frame_parts.h"

#include <dlfcn.h>

#include <chrono>
#include <vector>

#include "bench/round_statistics.h"
#include "gfx/gl/gl_api.h"

namespace {

using Clock = std::chrono::steady_clock;

struct PartClock {
    bool armed = false;
    bool timerQueries = false;
    GLuint queries[2] = {};
    int draws = 0, swaps = 0;
    Clock::time_point marks[3];  // the ends of the two draws and of the swap
};

PartClock gParts;

template <class Function>
Function nextDefinition(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

double msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

}  // namespace

// NOTE: the device and the floors call these through the executable, so
// both sides' draws and swaps pass here; the real ones are the libraries'.
extern "C" {
void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    static auto real = nextDefinition<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
    if (!gParts.armed || gParts.draws >= 2) return real(mode, first, count);
    if (gParts.timerQueries) glBeginQuery(GL_TIME_ELAPSED, gParts.queries[gParts.draws]);
    real(mode, first, count);
    if (gParts.timerQueries) glEndQuery(GL_TIME_ELAPSED);
    glFinish();
    gParts.marks[gParts.draws++] = Clock::now();
}

// GLX's signature, without GLX's header, which brings the old GL header.
void glXSwapBuffers(void* display, unsigned long drawable) {
    static auto real = nextDefinition<void (*)(void*, unsigned long)>("glXSwapBuffers");
    real(display, drawable);
    if (!gParts.armed || gParts.swaps++ > 0) return;
    glFinish();
    gParts.marks[2] = Clock::now();
}
}

bool timeFrameParts(int frames, const std::function<void(int)>& drawFrame, FrameParts* out) {
    GLint bits = 0;
    glGetQueryiv(GL_TIME_ELAPSED, GL_QUERY_COUNTER_BITS, &bits);
    gParts.timerQueries = bits > 0;
    if (gParts.timerQueries) glGenQueries(2, gParts.queries);
    std::vector<double> parts[3], gpu[2];
    bool whole = true;
    for (int k = 0; k < frames && whole; ++k) {
        glFinish();
        gParts.draws = gParts.swaps = 0;
        gParts.armed = true;
        Clock::time_point start = Clock::now();
        drawFrame(k);
        gParts.armed = false;
        whole = gParts.draws == 2 && gParts.swaps == 1;
        parts[0].push_back(msBetween(start, gParts.marks[0]));
        parts[1].push_back(msBetween(gParts.marks[0], gParts.marks[1]));
        parts[2].push_back(msBetween(gParts.marks[1], gParts.marks[2]));
        for (int pass = 0; pass < 2 && gParts.timerQueries; ++pass) {
            GLuint64 ns = 0;
            glGetQueryObjectui64v(gParts.queries[pass], GL_QUERY_RESULT, &ns);
            gpu[pass].push_back(double(ns) / 1e6);
        }
    }
    if (gParts.timerQueries) glDeleteQueries(2, gParts.queries);
    out->sceneMs = medianOf(parts[0]);
    out->finalMs = medianOf(parts[1]);
    out->presentMs = medianOf(parts[2]);
    out->sceneGpuMs = gParts.timerQueries ? medianOf(gpu[0]) : -1;
    out->finalGpuMs = gParts.timerQueries ? medianOf(gpu[1]) : -1;
    return whole;
}
