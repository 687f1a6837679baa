// What the Win32 logic that the window systems share keeps between calls,
// in one record for the process. The window system's own state is its
// layer's (win32/x11/x11_platform.h); the console writer's, which is set up
// before main and read by signal handlers, stays in standard_streams.cpp.
#pragma once

#include <deque>
#include <memory>
#include <thread>

#include "win32/common/window_record.h"

// The thread's messages, by the order in which PeekMessageA hands them out.
struct MessageQueue {
    std::deque<MSG> sentFromOutside;
    std::deque<MSG> posted;
    std::deque<MSG> input;
    bool quitPosted = false;
    int quitCode = 0;
    POINT pointer = {0, 0};
};

// The character a recent key-down typed, for TranslateMessage, which gets
// only the MSG back.
struct KeyCharacter {
    MSG keyMessage;
    unsigned char character;
};

struct Win32State {
    std::deque<WindowClassRecord> classes;
    // Never removed, so that a stale HWND is recognised and refused.
    std::deque<std::unique_ptr<WindowRecord>> windows;
    MessageQueue queue;
    std::deque<KeyCharacter> recentCharacters;
    // The thread that made the windows, whose queue this is.
    std::thread::id windowThread;
};

extern Win32State gWin32;
