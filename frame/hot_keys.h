// F5 and F6, read once a frame from the system-wide key state, so that they
// work while another window has the focus. Each press acts once, when the
// key goes down, however many frames it stays down.
#pragma once

#include "win32/win32.h"

struct HotKey {
    int virtualKey;
    BOOL downAtLastRead;  // what the previous read found
    BOOL upAtLastRead;    // the previous read found the key up and did not act
    BOOL upTimeKnown;     // upNoLaterThan holds a time
    DWORD upNoLaterThan;  // when the key was last read as up, or earlier
};

struct HotKeys {
    HotKey reload;  // F5
    HotKey filter;  // F6
};

extern HotKeys hotKeys;

// Reads the key once; TRUE when it was pressed since the previous read: it
// was up then and is down now, or went down and up again in between, or was
// let go and pressed again sooner than any auto-repeat could have come.
// previousFrameTime: the clock of the previous drawn frame, read just after
// that frame's keys; null before the first.
BOOL readKeyPress(HotKey* key, const DWORD* previousFrameTime);
