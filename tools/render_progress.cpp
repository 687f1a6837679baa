#include "tools/render_progress.h"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

void printLine(const RenderProgress& progress, long done) {
    double seconds = std::chrono::duration<double>(Clock::now() - progress.began).count();
    double rate = seconds > 0 ? double(done) / seconds : 0.0;
    double left = rate > 0 ? double(progress.total - done) / rate : 0.0;
    // Padded, so that a shorter line covers a longer one.
    std::fprintf(stderr, "\r%ld/%ld frames, %.1f frames/s, %.1f s left   ", done, progress.total, rate, left);
    std::fflush(stderr);
}

}  // namespace

void startRenderProgress(RenderProgress* progress, long total) {
    progress->shown = total > 1 && isatty(fileno(stderr));
    progress->total = total;
    progress->began = progress->lastDrawn = Clock::now();
}

void drawRenderProgress(RenderProgress* progress, long done) {
    if (!progress->shown) return;
    Clock::time_point now = Clock::now();
    if (now - progress->lastDrawn < std::chrono::milliseconds(250)) return;
    progress->lastDrawn = now;
    printLine(*progress, done);
}

void endRenderProgress(RenderProgress* progress, long done) {
    if (!progress->shown) return;
    printLine(*progress, done);
    std::fputc('\n', stderr);
}
