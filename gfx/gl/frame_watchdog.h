// A frame that takes long is said while it is still running. A frame stuck
// in a slow shader holds the message pump, so neither the close button nor
// Escape is answered, and without a word it looks like a dead program. The
// device tells the watchdog when a frame begins and ends and which draw it
// waits for; a thread of the watchdog's own says on standard error, once a
// frame has run for more than 2 s, which draw is still running and that
// Ctrl+C ends tovu. Said once for a run of slow frames: again only after a
// frame that ended in time.
#pragma once

void watchFrameBegins();
// What the frame waits for from now on ("pixel shader ps_main, drawing into
// a 1280x1024 render target"), or "" for nothing in particular. Allocates
// nothing: the device calls it in every frame.
void watchFrameWaitsFor(const char* work);
void watchFrameEnds();
// The connection to the display server that presents the frames, told by
// the thread that will draw them: a frame stuck waiting on it is said as
// the server's, not the last draw's, and so is that thread stuck on it
// between two frames, or before the first.
void watchFramesOnDisplayConnection(int descriptor);

// The same for the driver's work outside the frames (compiling and linking
// a new shader, filling a texture): once it has run for more than 2 s, the
// line given is said (without its line end), once.
void watchLoadWorkBegins(const char* line);
void watchLoadWorkEnds();

struct WatchedLoadWork {
    explicit WatchedLoadWork(const char* line) { watchLoadWorkBegins(line); }
    ~WatchedLoadWork() { watchLoadWorkEnds(); }
    WatchedLoadWork(const WatchedLoadWork&) = delete;
    WatchedLoadWork& operator=(const WatchedLoadWork&) = delete;
};
