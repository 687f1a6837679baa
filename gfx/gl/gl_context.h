// A GL 3.3 core context on an X11 window, through GLX. Kept apart from the
// rest of the device so that GLX's headers (which drag in the old GL header)
// meet glcorearb.h nowhere.
#pragma once

#include <string>

#include "win32/common/native_window.h"

struct GlContext;

enum class GlxDriverStart {
    ready,
    noCoreContexts,  // no GLX, or GLX without core-profile contexts
    fails,           // GLX is there, but the driver does not start
};

// Tries the driver behind DISPLAY in a process of its own, on a connection
// of its own: this executable again, started with checkName as its only
// argument, must call answerGlxDriverCheck before anything else. A fault
// anywhere on the way is the answer fails, with the reason in *why.
GlxDriverStart checkGlxDriver(const char* checkName, std::string* why);

// The check's side: GLX with core-profile contexts, a 3.3 core context made
// current without a window, then driverWorks() on it; the answer is the
// exit code.
[[noreturn]] void answerGlxDriverCheck(bool (*driverWorks)());

// Null with the reason in *why when no 3.3 core context can be put on the
// window (no GLX, no frame-buffer configuration for the window's visual).
GlContext* createGlContext(const NativeWindow& window, std::string* why);
void destroyGlContext(GlContext* context);

// Makes the context current on this thread: on its window while the window
// lives, else with no drawable at all, which GL 3 contexts allow.
bool makeGlContextCurrent(GlContext* context, bool windowAlive);

// 0 for immediate, n for every n-th vertical blank. False when the driver
// offers no way to set it (then the driver's own interval stays).
bool setGlSwapInterval(GlContext* context, int interval);

void swapGlBuffers(GlContext* context);
