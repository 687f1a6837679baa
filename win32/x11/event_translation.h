// Turns what the X server has sent so far into messages, without waiting.
#pragma once

// Reads every event already queued or waiting on the connection: raw key
// events feed GetAsyncKeyState, the rest become messages for PeekMessageA.
void pumpXEvents();
