// The thread's message queue, in Win32's order: messages sent from outside
// (delivered inside PeekMessageA, never returned), posted messages, the quit
// request, then input.
#pragma once

#include "win32/win32.h"

// Calls the window procedure now, as SendMessage does on the window's own
// thread; 0 when the window does not exist.
LRESULT sendMessageNow(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

// For what the X server tells us between two PeekMessageA calls (close
// requests, focus, destruction): the window procedure sees it inside the
// next PeekMessageA, as Win32 delivers messages sent from another thread.
void sendMessageLater(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

void postMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
void queueInputMessage(const MSG& message);

// The current time and pointer position, as a new message carries them.
MSG newMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
void notePointerPosition(int x, int y);
