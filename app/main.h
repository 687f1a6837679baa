// What main keeps besides the graphics context: the window and the
// compiled-in presentation parameters.
#pragma once

#include "gfx/d3d9.h"
#include "win32/win32.h"

extern HWND mainWindow;
extern D3DPRESENT_PARAMETERS presentParameters;

// The teardown: every resource, then the device, then the Direct3D object.
void releaseGraphics();
