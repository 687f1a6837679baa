// Internal to the Linux platform: calls into X client libraries that read
// the server's replies without looking (Mesa's GLX, libXi). Should the server
// go away during such a call, the library would go on with the dead
// connection and fault; the program ends there instead, as it does when its
// window is gone: "X display lost: the window is gone", exit code 0.
#pragma once

// Open around every such call; nests.
class DeadConnectionGuard {
public:
    DeadConnectionGuard();
    ~DeadConnectionGuard();
    DeadConnectionGuard(const DeadConnectionGuard&) = delete;
    DeadConnectionGuard& operator=(const DeadConnectionGuard&) = delete;
};

// True while a DeadConnectionGuard is open.
bool guardedCallInProgress();
