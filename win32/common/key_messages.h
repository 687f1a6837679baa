// Key messages as Win32 makes them from what the window system says a key
// did: WM_KEYDOWN/WM_KEYUP (WM_SYS* while Alt is held or for F10) with the
// lParam bits Win32 gives them, and TranslateMessage's WM_CHAR for what a
// key-down typed.
#pragma once

#include "win32/win32.h"

struct KeyInfo {
    BYTE virtualKey = 0;  // 0: a key the layer does not map
    BYTE scanCode = 0;
    bool extended = false;
};

// VK_SHIFT, VK_CONTROL and VK_MENU for either side's key; other keys as
// they are. Key messages carry these, GetAsyncKeyState answers to both.
int sideNeutralKey(int virtualKey);

struct KeyTransition {
    KeyInfo key;
    bool pressed = false;
    bool wasDown = false;    // the key was down before this event
    bool altBefore = false;  // Alt was held before this event
    int character = -1;      // the character a key-down typed, -1 for none
};

// Queues the key's message for the window as input.
void queueKeyMessage(HWND window, const KeyTransition& transition);
