// The GL contexts that the device and the driver checks draw with, whichever
// API makes them: GLX for a context on a window (glx_context.cpp), EGL for
// one without a window (egl_context.cpp). Callers see one opaque GlContext.
// Kept apart from the rest of the device so that GLX's and EGL's headers
// (which drag in the old GL header) meet glcorearb.h nowhere.
#pragma once

#include <string>

#include "win32/common/native_window.h"

struct GlContext;

// A 3.3 core context on the window, current on this thread. Null with the
// reason in *why when none can be put on it (no GLX, no frame-buffer
// configuration for the window's visual). The window system linked decides
// which API makes it: GLX on an X11 window (glx_context.cpp), EGL without a
// window on one that is never shown (offscreen_context.cpp).
GlContext* createGlContext(const NativeWindow& window, std::string* why);

// A 3.3 core context without a window (what the device asks for; drivers
// give their highest core version), current on this thread: for judging
// shaders on the same driver that the device draws with, where there is no
// window to put a context on (tovu-compile). EGL's surfaceless platform
// needs no display server at all; where it is missing, the default display
// with a small pbuffer stands in. Null with the reason in *why when no EGL
// display, configuration or context can be had.
GlContext* createWindowlessGlContext(std::string* why);

void destroyGlContext(GlContext* context);

// False for a context without a window: nothing of it reaches a screen.
bool glContextHasWindow(const GlContext* context);

// Makes the context current on this thread: on its window while the window
// lives, else with no drawable at all, which GL 3 contexts allow.
bool makeGlContextCurrent(GlContext* context, bool windowAlive);

// 0 for immediate, n for every n-th vertical blank. False when the driver
// offers no way to set it (then the driver's own interval stays), and for a
// context without a window.
bool setGlSwapInterval(GlContext* context, int interval);

void swapGlBuffers(GlContext* context);

// What the context draws into on its window is a part of it of its own
// size, from the window's top-left corner: the device holds it to what it
// presents, so that a window resized to any size costs the driver no more
// than the frame (its buffers follow their drawable). Nothing for a context
// without a window.
void sizeGlDrawable(GlContext* context, int width, int height);
