// Which virtual key, scan code and extended flag each X keycode stands for,
// built once from the server's keyboard mapping when the display opens.
#pragma once

#include <X11/Xlib.h>

#include "win32/win32.h"

struct KeyInfo {
    BYTE virtualKey = 0;  // 0: a key the layer does not map
    BYTE scanCode = 0;
    bool extended = false;
};

void buildKeyTable(Display* display);
KeyInfo keyOfKeycode(unsigned keycode);

// VK_SHIFT, VK_CONTROL and VK_MENU for either side's key; other keys as
// they are. Key messages carry these, GetAsyncKeyState answers to both.
int sideNeutralKey(int virtualKey);

// The virtual key of a keysym, 0 when it has none.
int virtualKeyOfKeysym(KeySym keysym);
