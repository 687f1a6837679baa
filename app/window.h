// The program's one window class and its window procedure.
#pragma once

#include "win32/win32.h"

extern const char* const windowClassName;
extern WNDCLASSEXA windowClass;

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
