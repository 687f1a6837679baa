// The X screen saver while our windows exist: suspended, as a full-screen
// picture should not be blanked, yet the window is told (WM_SYSCOMMAND
// SC_SCREENSAVE) when the saver would have started, and DefWindowProcA can
// still start it.
#pragma once

#include "win32/x11/x11_connection.h"

void suspendScreenSaver(const X11Connection& c);
void resumeScreenSaver(const X11Connection& c);

// Posts SC_SCREENSAVE once the server's timeout has passed with no input;
// once per idle spell. Cheap: the server is asked a few times a second,
// and never waited for.
void watchScreenSaver();
