// A GL context without a window, through EGL: for judging shaders on the
// same driver that the device draws with, where there is no window to put a
// context on (tovu-compile). The surfaceless platform needs no display
// server at all; where it is missing, the default display with a small
// pbuffer stands in.
#pragma once

#include <string>

struct WindowlessGlContext;

// A 3.3 core context (what the device asks for; drivers give their highest
// core version), current on this thread. Null with the reason in *why when
// no EGL display, configuration or context can be had.
WindowlessGlContext* createWindowlessGlContext(std::string* why);
void destroyWindowlessGlContext(WindowlessGlContext* context);
