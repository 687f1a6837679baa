// Key events of our windows as WM_KEYDOWN/WM_KEYUP (WM_SYS* while Alt is
// held or for F10), with the lParam bits Win32 gives them.
#pragma once

#include <X11/Xlib.h>

#include "win32/common/window_record.h"

// Asks the server to send auto-repeat as repeated presses only.
void startKeyMessages(Display* display);

// Queues the message for a key event, or nothing for a key the layer does
// not map. May read ahead in the queue to recognise auto-repeat.
void queueKeyMessage(WindowRecord& window, XKeyEvent& event);

// The window lost the keyboard: no key of ours is held any more.
void forgetHeldKeys();
