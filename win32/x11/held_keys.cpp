#include "win32/x11/held_keys.h"

void HeldKeys::noteRawKey(unsigned keycode, bool pressed, uint64_t serial) {
    if (keycode < kKeycodes) note(keycode, pressed, 2 * serial + 1);
}

void HeldKeys::noteKeymap(const unsigned char keymap[kKeycodes / 8], uint64_t request) {
    for (unsigned keycode = 0; keycode < kKeycodes; ++keycode) {
        note(keycode, (keymap[keycode / 8] >> (keycode % 8) & 1) != 0, 2 * request);
    }
}

// Two raw events of one serial come in the order the server sent them, so
// the one read last holds.
void HeldKeys::note(unsigned keycode, bool down, uint64_t when) {
    if (when < when_[keycode]) return;
    when_[keycode] = when;
    down_.set(keycode, down);
}
