// The X server's key events of our windows, as key messages
// (win32/common/key_messages.h): which key, whether it was already down,
// Alt, the character it types, auto-repeat told apart.
#pragma once

#include <X11/Xlib.h>

#include "win32/common/window_record.h"

// Asks the server to send auto-repeat as repeated presses only.
void startKeyEvents(Display* display);

// Queues the message for a key event, or nothing for a key the layer does
// not map. May read ahead in the queue to recognise auto-repeat.
void translateKeyEvent(WindowRecord& window, XKeyEvent& event);

// The window lost the keyboard: no key of ours is held any more.
void forgetHeldKeys();
