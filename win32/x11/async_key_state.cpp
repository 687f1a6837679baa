#include "win32/x11/async_key_state.h"

#include <X11/extensions/XInput2.h>

#include <cstdio>

#include "win32/x11/desktop_keys.h"
#include "win32/x11/event_translation.h"
#include "win32/x11/key_table.h"
#include "win32/x11/x11_platform.h"

namespace {

bool keycodeIsKey(unsigned keycode, int virtualKey) {
    int specific = keyOfKeycode(keycode).virtualKey;
    return specific && (specific == virtualKey || sideNeutralKey(specific) == virtualKey);
}

bool isHeld(const char keymap[32], int virtualKey) {
    for (unsigned keycode = 0; keycode < kKeycodeCount; ++keycode) {
        if ((keymap[keycode / 8] >> (keycode % 8) & 1) && keycodeIsKey(keycode, virtualKey)) {
            return true;
        }
    }
    return false;
}

}  // namespace

void startRawKeyEvents(const X11Connection& c) {
    int event = 0;
    int error = 0;
    int major = 2;
    int minor = 2;
    int& opcode = gX11.rawKeys.inputOpcode;
    if (!XQueryExtension(c.display, "XInputExtension", &opcode, &event, &error) ||
        XIQueryVersion(c.display, &major, &minor) != Success || major < 2) {
        opcode = -1;
        std::fprintf(stderr,
                     "XInput 2 is not available: GetAsyncKeyState sees held keys only, "
                     "not presses between two calls\n");
        return;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XIEventMask mask = {XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(c.display, c.root, &mask, 1);
}

bool takeRawKeyEvent(XEvent& event) {
    XGenericEventCookie& cookie = event.xcookie;
    const int opcode = gX11.rawKeys.inputOpcode;
    if (opcode < 0 || cookie.type != GenericEvent || cookie.extension != opcode) {
        return false;
    }
    if (XGetEventData(cookie.display, &cookie)) {
        if (cookie.evtype == XI_RawKeyPress) {
            const auto* raw = static_cast<const XIRawEvent*>(cookie.data);
            int specific = keyOfKeycode(static_cast<unsigned>(raw->detail)).virtualKey;
            if (specific) {
                gX11.rawKeys.pressedSince.set(specific);
                gX11.rawKeys.pressedSince.set(sideNeutralKey(specific));
            }
        }
        XFreeEventData(cookie.display, &cookie);
    }
    return true;
}

SHORT WINAPI GetAsyncKeyState(int vKey) {
    if (vKey <= 0 || vKey >= kVirtualKeyCount) {
        return 0;
    }
    X11Connection* c = openX11Connection();
    if (!c) {
        return 0;
    }
    // The keymap query is a round trip: every raw event the server sent
    // before answering is on our side when it returns.
    char keymap[32] = {};
    XQueryKeymap(c->display, keymap);
    pumpXEvents();
    DesktopKeyState desktop = takeDesktopKeyState(vKey);
    bool held = isHeld(keymap, vKey) || desktop.held;
    auto& pressed = gX11.rawKeys.pressedSince;
    bool pressedSince = pressed.test(static_cast<size_t>(vKey)) || desktop.pressedSince;
    pressed.reset(static_cast<size_t>(vKey));
    return static_cast<SHORT>((held ? 0x8000 : 0) | (pressedSince ? 1 : 0));
}
