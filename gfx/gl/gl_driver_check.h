// Whether the GL driver starts, asked before the first device is made, in a
// process of its own: a driver that faults, waits for ever or draws wrong
// costs that process, not the program.
#pragma once

#include <string>

enum class GlDriverStart {
    ready,
    noCoreContexts,  // no GLX, or GLX without core-profile contexts
    fails,           // GLX is there, but the driver does not start
};

// Tries the driver in this executable started again (behind DISPLAY for
// GLX), on a connection of its own: a 3.3 core context of the linked window
// system's API, and on it what the device does first. A fault anywhere on
// the way is the answer fails, with the reason in *why; for noCoreContexts
// *why holds what the check and the driver said, if anything.
GlDriverStart checkGlDriver(std::string* why);
