#include "gfx/gl/com_object.h"

bool isIUnknownId(REFIID riid) {
    // {00000000-0000-0000-C000-000000000046}
    static const BYTE tail[8] = {0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    if (riid.Data1 != 0 || riid.Data2 != 0 || riid.Data3 != 0) return false;
    for (int i = 0; i < 8; ++i)
        if (riid.Data4[i] != tail[i]) return false;
    return true;
}
