// The compile helper as a process: started beside the program with only the
// descriptors it needs, ended with it, and looked at from outside (is it
// stopped, how much memory does it hold) when it does not answer.
#pragma once

#include <sys/types.h>

#include <string>

struct WorkerProcess {
    pid_t pid = -1;
    int socket = -1;  // the program's end, non-blocking
};

// Empty once the helper runs; else why it does not, for the message.
std::string startWorkerProcess(WorkerProcess* worker);

// How the helper ended, as the program saw it.
struct WorkerEnding {
    int status = 0;          // the wait status
    bool endedByUs = false;  // it was still running and tovu killed it
};

// Gives a helper that is ending by itself (it closed its end) up to graceMs
// to be gone, kills it if it is not, and reaps it either way.
WorkerEnding endWorkerProcess(WorkerProcess* worker, int graceMs);

// A helper that died while it waited for work is reaped and forgotten.
void forgetWorkerIfDead(WorkerProcess* worker);

// Held by SIGSTOP (or a debugger): it cannot answer until resumed.
bool workerIsStopped(pid_t pid);
// Its resident memory in MB, or -1 when it cannot be read.
long workerResidentMb(pid_t pid);
