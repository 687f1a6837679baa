// A key tap that the X server handles as one: press and release go out in
// one batch of requests. Sent as two round trips, a test descheduled between
// them leaves the key down for as long as it sleeps, and the program, which
// acts on a held key in every frame, rightly reloads more than once.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <stdexcept>
#include <string>

namespace tovu::test {

inline void tapKeyInOneBatch(Display* display, const char* keysym) {
    KeySym symbol = XStringToKeysym(keysym);
    KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
    if (!code) throw std::runtime_error(std::string("no key for ") + keysym);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
}

}  // namespace tovu::test
