#include "win32/x11/async_key_state.h"

#include <X11/Xlib-xcb.h>
#include <X11/extensions/XInput2.h>
#include <poll.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>  // xcb_poll_for_reply

#include <cstdio>
#include <cstdlib>

#include "win32/x11/desktop_keys.h"
#include "win32/x11/event_translation.h"
#include "win32/x11/key_table.h"
#include "win32/x11/x11_platform.h"

namespace {

// How often the held keys are checked against the server's keymap, in the
// background. Raw events miss what changes the key state without one:
// XWayland presses and releases the keys held when the keyboard focus enters
// or leaves its windows as focus events, which the server's input code gives
// no raw event, and under the slow-keys accessibility control a key is down
// in the keymap only once the server accepts it. Such a key reads wrong
// until the next answer, about this long.
constexpr std::chrono::milliseconds kKeymapCheckInterval{100};

bool keycodeIsKey(unsigned keycode, int virtualKey) {
    int specific = keyOfKeycode(keycode).virtualKey;
    return specific && (specific == virtualKey || sideNeutralKey(specific) == virtualKey);
}

bool isHeld(const HeldKeys& held, int virtualKey) {
    for (unsigned keycode = 0; keycode < kKeycodeCount; ++keycode) {
        if (held.isDown(keycode) && keycodeIsKey(keycode, virtualKey)) return true;
    }
    return false;
}

// A round trip: every raw event the server sent before answering is on our
// side when it returns.
void queryKeymapNow(const X11Connection& c) {
    char keymap[32] = {};
    XQueryKeymap(c.display, keymap);
    gX11.rawKeys.held.noteKeymap(reinterpret_cast<const unsigned char*>(keymap), LastKnownRequestProcessed(c.display));
}

// XCB numbers requests in 32 bits; Xlib's serials of the events are wider.
// The request was just made, so it lies less than 2^32 past the last one
// the server answered.
uint64_t fullRequestNumber(Display* display, unsigned sequence) {
    uint64_t answered = LastKnownRequestProcessed(display);
    return answered + static_cast<uint32_t>(sequence - static_cast<uint32_t>(answered));
}

// Sent only when the socket takes its few bytes at once: a server that has
// stopped reading must not hold the frame.
void askForKeymap(const X11Connection& c) {
    RawKeyState& r = gX11.rawKeys;
    auto now = std::chrono::steady_clock::now();
    if (r.keymapAsked || now - r.keymapAskedAt < kKeymapCheckInterval) return;
    pollfd socket = {ConnectionNumber(c.display), POLLOUT, 0};
    if (poll(&socket, 1, 0) != 1 || !(socket.revents & POLLOUT)) return;
    xcb_connection_t* xcb = XGetXCBConnection(c.display);
    r.keymapRequest = fullRequestNumber(c.display, xcb_query_keymap(xcb).sequence);
    xcb_flush(xcb);
    r.keymapAsked = true;
    r.keymapAskedAt = now;
}

void takeKeymapAnswer(const X11Connection& c) {
    RawKeyState& r = gX11.rawKeys;
    if (!r.keymapAsked) return;
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (!xcb_poll_for_reply(XGetXCBConnection(c.display), static_cast<unsigned>(r.keymapRequest), &reply, &error))
        return;
    r.keymapAsked = false;
    if (reply) r.held.noteKeymap(static_cast<xcb_query_keymap_reply_t*>(reply)->keys, r.keymapRequest);
    std::free(reply);
    std::free(error);
}

Bool isRawKeyEvent(Display*, XEvent* event, XPointer) {
    return event->type == GenericEvent && event->xcookie.extension == gX11.rawKeys.inputOpcode;
}

// Only the raw key events are taken; the rest stay queued for the message
// loop, whose handling of some asks the server: a changed keyboard mapping
// (the server announces one whenever another keyboard types, XTest's
// included) is read again, and so, after one, is a key's character.
// XCheckIfEvent reads what has arrived without waiting; the flush it ends
// with writes what Xlib holds unsent, which the message loop has just sent.
void takeArrivedRawKeyEvents(Display* display) {
    XEvent event;
    while (XCheckIfEvent(display, &event, isRawKeyEvent, nullptr)) takeRawKeyEvent(event);
}

void noteRawKey(const XIRawEvent& raw, unsigned long serial) {
    RawKeyState& r = gX11.rawKeys;
    const bool pressed = raw.evtype == XI_RawKeyPress;
    const unsigned keycode = static_cast<unsigned>(raw.detail);
    if (r.heldFromRawEvents) r.held.noteRawKey(keycode, pressed, serial);
    int specific = keyOfKeycode(keycode).virtualKey;
    if (pressed && specific) {
        r.pressedSince.set(specific);
        r.pressedSince.set(sideNeutralKey(specific));
    }
}

}  // namespace

// NOTE: before XInput 2.1 a client gets no raw event while another client
// holds a grab on the keyboard (XI2proto: "Clients supporting XI 2.1 or
// later receive raw events at all times, even when the device is grabbed by
// another client"), so the held keys come from raw events only from 2.1 on.
void startRawKeyEvents(const X11Connection& c) {
    int event = 0;
    int error = 0;
    int major = 2;
    int minor = 2;
    RawKeyState& r = gX11.rawKeys;
    if (!XQueryExtension(c.display, "XInputExtension", &r.inputOpcode, &event, &error) ||
        XIQueryVersion(c.display, &major, &minor) != Success || major < 2) {
        r.inputOpcode = -1;
        std::fprintf(stderr,
                     "XInput 2 is not available: GetAsyncKeyState sees held keys only, "
                     "not presses between two calls\n");
        return;
    }
    r.heldFromRawEvents = major > 2 || minor >= 1;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    if (r.heldFromRawEvents) XISetMask(bits, XI_RawKeyRelease);
    XIEventMask mask = {XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(c.display, c.root, &mask, 1);
    // The keys already down: after the selection, so that no change falls
    // between the two.
    if (r.heldFromRawEvents) queryKeymapNow(c);
}

bool takeRawKeyEvent(XEvent& event) {
    XGenericEventCookie& cookie = event.xcookie;
    const int opcode = gX11.rawKeys.inputOpcode;
    if (opcode < 0 || cookie.type != GenericEvent || cookie.extension != opcode) {
        return false;
    }
    if (XGetEventData(cookie.display, &cookie)) {
        if (cookie.evtype == XI_RawKeyPress || cookie.evtype == XI_RawKeyRelease) {
            noteRawKey(*static_cast<const XIRawEvent*>(cookie.data), cookie.serial);
        }
        XFreeEventData(cookie.display, &cookie);
    }
    return true;
}

// With raw events the answer is what has reached us, and a call waits for
// the server only for a key that reads as held: the frame asks for two keys
// every time.
SHORT WINAPI GetAsyncKeyState(int vKey) {
    if (vKey <= 0 || vKey >= kVirtualKeyCount) {
        return 0;
    }
    X11Connection* c = openX11Connection();
    if (!c) {
        return 0;
    }
    RawKeyState& r = gX11.rawKeys;
    if (r.heldFromRawEvents) {
        askForKeymap(*c);
        takeArrivedRawKeyEvents(c->display);
        takeKeymapAnswer(*c);
        // NOTE: a key that reads as held is asked of the server after all.
        // A press and its release can reach us apart: the server may deliver
        // the press before it has even read the release from the client
        // that sends them (a synthetic tap on a loaded machine). The frame
        // acts when a key goes down, so a release that reaches us late
        // would hide the next press. The round trip gives the server's own
        // answer, as every call once did; only while a key reads as held,
        // which is rare and brief.
        if (isHeld(r.held, vKey)) queryKeymapNow(*c);
    } else {
        queryKeymapNow(*c);
        pumpXEvents();
    }
    DesktopKeyState desktop = takeDesktopKeyState(vKey);
    bool held = isHeld(r.held, vKey) || desktop.held;
    bool pressedSince = r.pressedSince.test(static_cast<size_t>(vKey)) || desktop.pressedSince;
    r.pressedSince.reset(static_cast<size_t>(vKey));
    return static_cast<SHORT>((held ? 0x8000 : 0) | (pressedSince ? 1 : 0));
}
