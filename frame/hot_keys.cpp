#include "frame/hot_keys.h"

HotKeys hotKeys = {{VK_F5, FALSE, FALSE, FALSE, 0}, {VK_F6, FALSE, FALSE, FALSE, 0}};

// Win32 sets the pressed-since bit at every auto-repeated key-down as well
// (polling for 0x8001 repeats a held key at the keyboard's rate), and the
// first repeat comes no sooner than the shortest keyboard delay after the
// press: 250 ms, Windows' fastest setting.
static const DWORD shortestRepeatDelay = 250;

// GetAsyncKeyState's high bit says that the key is down now, its low bit that
// it went down since the previous call. A press is the change from up to
// down, or the low bit after a read that found the key up, for a tap that
// began and ended between two frames. After a read that found it down, the
// low bit is a repeat of the same hold or a new press after a release that
// no read saw (a frame longer than the gap between two taps: a reload on a
// slow machine). It is taken as a press only while the key has been down for
// less than the shortest repeat delay, counted from the last read that found
// it up, before which no press of this hold can lie. A later one is taken as
// a repeat: lost, it costs a tap whose gap fell inside one frame that long,
// never an action too many. Win32 documents the bit as unreliable (another
// program's call can take it); taken, it costs at most that tap too.
static BOOL pressedAgain(const HotKey* key, BOOL wentDown) {
    return wentDown && key->upTimeKnown && (DWORD)(timeGetTime() - key->upNoLaterThan) < shortestRepeatDelay;
}

// The frame's clock follows its key reads, so the clock of the frame whose
// read found the key up dates that read, give or take its BeginScene. After
// a read that acted (a reload between read and clock) the time is not taken.
static void noteWhenUp(HotKey* key, const DWORD* previousFrameTime) {
    if (key->upAtLastRead && previousFrameTime != NULL) {
        key->upTimeKnown = TRUE;
        key->upNoLaterThan = *previousFrameTime;
    }
}

BOOL readKeyPress(HotKey* key, const DWORD* previousFrameTime) {
    noteWhenUp(key, previousFrameTime);
    SHORT state = GetAsyncKeyState(key->virtualKey);
    BOOL down = (state & 0x8000) != 0;
    BOOL wentDown = (state & 0x0001) != 0;
    BOOL pressed = key->downAtLastRead ? pressedAgain(key, wentDown) : (down || wentDown);
    key->upAtLastRead = !down && !pressed;
    key->downAtLastRead = down;
    return pressed;
}
