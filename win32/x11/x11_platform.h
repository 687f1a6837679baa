// Everything the X11 layer keeps between calls, in one record for the
// process, with a sub-record for each concept that has state of its own.
// The Win32 records that no window system owns (classes, windows, the
// message queue) are win32/common's.
#pragma once

#include <X11/Xlib.h>

#include <bitset>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "win32/desktop/save_watch.h"
#include "win32/desktop/shortcut_portal.h"
#include "win32/x11/held_keys.h"
#include "win32/x11/key_table.h"
#include "win32/x11/native_window.h"
#include "win32/x11/x11_connection.h"

constexpr int kKeycodeCount = 256;
constexpr int kVirtualKeyCount = 256;

// How the loss of the server is told: once, whoever notices it.
struct ConnectionLoss {
    // Set in signal handlers too.
    volatile sig_atomic_t said = 0;
    // For the next message pump, which tells the windows.
    bool pending = false;
    int reportedErrors = 0;
};

// The calls into client libraries that fault on a dead connection (see
// dead_connection_guard.h); read by the fault handler.
struct GuardedCalls {
    int depth = 0;
    int serverSocket = -1;
    bool faultsWatched = false;
    struct sigaction previousFaultActions[2] = {};
};

struct KeyEventState {
    std::bitset<kKeycodeCount> heldKeys;  // by X keycode
    bool detectableAutoRepeat = false;
};

// GetAsyncKeyState's state: XInput 2 raw key events, keymap snapshots.
struct RawKeyState {
    int inputOpcode = -1;  // -1: no XInput 2
    // XInput 2.1 or later: raw events come during other clients' grabs too,
    // and the held keys are kept from them; else the keymap is asked each
    // call.
    bool heldFromRawEvents = false;
    std::bitset<kVirtualKeyCount> pressedSince;
    HeldKeys held;
    // The keymap snapshot asked for and not answered yet: its request
    // number in full (XCB's sequence number is the low 32 bits).
    bool keymapAsked = false;
    uint64_t keymapRequest = 0;
    std::chrono::steady_clock::time_point keymapAskedAt;
};

struct Cursors {
    int showCount = 0;  // ShowCursor's counter: hidden below 0
    Cursor invisible = 0;
    Cursor arrow = 0;
};

struct ScreenSaverWatch {
    bool checked = false;
    bool available = false;
    bool suspended = false;
    bool toldThisIdleSpell = false;
    unsigned long lastIdleMs = 0;
    DWORD lastWatch = 0;
    // The saver's timeout and the idle time, asked through XCB: the
    // questions not answered yet, by request number, and the answers.
    bool timeoutAsked = false, idleAsked = false;
    unsigned timeoutRequest = 0, idleRequest = 0;
    int timeoutSeconds = 0;
    bool idleKnown = false;
    unsigned long idleMs = 0;
};

// F5 and F6 on Wayland sessions (desktop_keys.h).
struct DesktopKeys {
    bool started = false;
    bool waylandSession = false;
    ShortcutPortal portal;
    // The portal's change the last line on standard error told of.
    unsigned toldChanges = 0;
    SaveWatch saveWatch;
    std::string saveWatchError;
    std::vector<std::string> compiledFiles;
    // F5 pressed since the last query: by the shortcut or by a finished save.
    bool f5PressedSince = false;
    bool f5HeldAtLastRead = false;
    // A save and the shortcut within one settle time are one reload: when
    // each last counted, and a shortcut press hidden until its release.
    SaveWatch::Clock::time_point lastShortcutF5;
    SaveWatch::Clock::time_point lastSaveF5;
    bool hiddenShortcutF5 = false;
};

struct X11Platform {
    X11Connection connection;
    ConnectionLoss loss;
    GuardedCalls guarded;
    KeyInfo keys[kKeycodeCount];  // by X keycode, from the server's mapping
    KeyEventState keyEvents;
    RawKeyState rawKeys;
    Cursors cursors;
    std::deque<NativeWindow> windows;  // the X parts of the window records
    ScreenSaverWatch screenSaver;
    DesktopKeys desktopKeys;
};

extern X11Platform gX11;
