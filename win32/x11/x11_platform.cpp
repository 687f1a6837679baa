#include "win32/x11/x11_platform.h"

X11Platform gX11;
