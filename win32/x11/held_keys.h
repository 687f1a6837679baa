// Which keys are down, by X keycode, kept from what the server sends without
// being asked each time: XInput 2 raw presses and releases as they come, and
// keymap snapshots asked for now and answered later. The two reach us in no
// fixed order (a snapshot can be read before raw events the server sent
// ahead of it, or after ones it sent behind it), so each is placed by the
// request the server had reached: a raw event carries the serial of the last
// request processed before it, a snapshot is taken while its own request is
// processed. For each key the later of the two holds.
#pragma once

#include <bitset>
#include <cstdint>

class HeldKeys {
public:
    // X keycodes are one byte; the keymap is one bit for each.
    static constexpr unsigned kKeycodes = 256;

    // A raw event, with the serial Xlib gives it.
    void noteRawKey(unsigned keycode, bool pressed, uint64_t serial);
    // XQueryKeymap's 32 bytes (keycode k is bit k % 8 of byte k / 8), taken
    // while request number `request` was processed.
    void noteKeymap(const unsigned char keymap[kKeycodes / 8], uint64_t request);

    bool isDown(unsigned keycode) const { return keycode < kKeycodes && down_.test(keycode); }

private:
    void note(unsigned keycode, bool down, uint64_t when);

    // When each key's state was learnt, on one scale for both sources:
    // 2 × request for a snapshot, 2 × serial + 1 for a raw event, which
    // the server sent after it processed request `serial`.
    uint64_t when_[kKeycodes] = {};
    std::bitset<kKeycodes> down_;
};
