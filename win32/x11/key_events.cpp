#include "win32/x11/key_events.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>

#include "win32/common/key_messages.h"
#include "win32/common/message_queue.h"
#include "win32/x11/key_table.h"
#include "win32/x11/x11_platform.h"

namespace {

// Without detectable auto-repeat the server sends each repeat as a release
// and a press with the same time stamp; the release is dropped here.
bool isAutoRepeatRelease(Display* display, const XKeyEvent& release) {
    if (gX11.keyEvents.detectableAutoRepeat || XEventsQueued(display, QueuedAfterReading) == 0) {
        return false;
    }
    XEvent next;
    XPeekEvent(display, &next);
    return next.type == KeyPress && next.xkey.keycode == release.keycode && next.xkey.time == release.time;
}

// The one character the press types in the current layout, -1 for none or
// more than one.
int typedCharacter(XKeyEvent& press) {
    char text[8] = {};
    KeySym keysym = 0;
    int length = XLookupString(&press, text, sizeof text, &keysym, nullptr);
    return length == 1 ? static_cast<unsigned char>(text[0]) : -1;
}

}  // namespace

void startKeyEvents(Display* display) {
    Bool supported = False;
    gX11.keyEvents.detectableAutoRepeat = XkbSetDetectableAutoRepeat(display, True, &supported) && supported;
}

void translateKeyEvent(WindowRecord& window, XKeyEvent& event) {
    const bool pressed = event.type == KeyPress;
    if (!pressed && isAutoRepeatRelease(event.display, event)) {
        return;
    }
    const unsigned keycode = event.keycode % kKeycodeCount;
    auto& heldKeys = gX11.keyEvents.heldKeys;
    KeyTransition t;
    t.pressed = pressed;
    t.wasDown = heldKeys.test(keycode);
    heldKeys.set(keycode, pressed);
    t.key = keyOfKeycode(keycode);
    if (!t.key.virtualKey) {
        return;
    }
    notePointerPosition(event.x_root, event.y_root);
    t.altBefore = (event.state & Mod1Mask) != 0;
    if (pressed) {
        t.character = typedCharacter(event);
    }
    queueKeyMessage(&window, t);
}

void forgetHeldKeys() { gX11.keyEvents.heldKeys.reset(); }
