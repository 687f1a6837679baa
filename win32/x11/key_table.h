// Which virtual key, scan code and extended flag each X keycode stands for,
// built once from the server's keyboard mapping when the display opens.
#pragma once

#include <X11/Xlib.h>

#include "win32/common/key_messages.h"

void buildKeyTable(Display* display);
KeyInfo keyOfKeycode(unsigned keycode);

// The virtual key of a keysym, 0 when it has none.
int virtualKeyOfKeysym(KeySym keysym);
