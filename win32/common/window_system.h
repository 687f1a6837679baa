// What the Win32 logic of win32/common asks of the window system beneath
// it. Each window system's layer (win32/x11) implements these; the build
// links one.
#pragma once

// PeekMessageA's first step: turns what the window system has sent since
// the last call into messages (sendMessageLater, queueInputMessage) and
// watches for the screen saver, without waiting.
void pumpWindowSystemEvents();

// DefWindowProcA's SC_SCREENSAVE: the screen saver starts now.
void startScreenSaver();

// The process's last window is gone, destroyed or lost: the screen saver
// that the windows kept off may run again.
void lastWindowGone();
