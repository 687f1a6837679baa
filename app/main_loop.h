#pragma once

// Drains the message queue, renders one frame and sleeps 1 ms, pass after
// pass, until a pass removes WM_QUIT; that pass still renders its frame.
void runMainLoop();
