#include "frame/hot_keys.h"

HotKeys hotKeys = {{VK_F5, FALSE}, {VK_F6, FALSE}};

// GetAsyncKeyState's high bit says that the key is down now, its low bit that
// it went down since the previous call. A press is the change from up to
// down; the low bit is read only after a read that found the key up, for a
// tap that began and ended between two frames. During a hold it is not read:
// all it could add there is a release and a new press within one frame, and
// Win32 documents the bit as unreliable (another program's call can take
// it). Lost, it costs at most a tap shorter than a frame, never an action
// too many.
BOOL readKeyPress(HotKey* key) {
    SHORT state = GetAsyncKeyState(key->virtualKey);
    BOOL down = (state & 0x8000) != 0;
    BOOL wentDown = (state & 0x0001) != 0;
    BOOL pressed = !key->downAtLastRead && (down || wentDown);
    key->downAtLastRead = down;
    return pressed;
}
