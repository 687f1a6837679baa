// The program's thread may be held for a while inside one call (a compile
// waiting on its helper): its messages wait with it, and the user's Escape
// or close would be answered only once the work is done, or its time limit
// has passed. A wait that can be cut short asks this now and then.
#pragma once

// True when what the window system has sent meanwhile, taken into the
// queue as PeekMessageA's first step takes it, holds a message that ends
// the program: the close command (the close button, Alt+F4), a window
// destroyed from outside or lost with its display, Escape pressed, or a
// quit already posted. Nothing is taken off the queue: the program's own
// message loop meets them in their order once the call returns. False on
// any thread but the one that made the windows.
bool endAskedWhileBusy();
