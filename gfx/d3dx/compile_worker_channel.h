// The program's end of the socket to its compile helper, under one deadline
// for a whole exchange: every write and every read of a compile waits at most
// until then, so that a helper that stops reading or stops halfway through
// an answer costs the time limit, never the program.
#pragma once

#include <cstddef>
#include <string>

#include "gfx/hlsl/compile_worker_protocol.h"

// What went wrong, for the message that names who did not answer.
enum class ChannelFault {
    none,
    peerClosed,       // the helper closed its end (it ended, or is ending)
    notProtocol,      // what came is no frame of the protocol
    deadlineWriting,  // the deadline passed before the helper took what was sent
    deadlineReading,  // the deadline passed with no answer, or part of one
};

class WorkerChannel {
public:
    // fd must be non-blocking; deadline on CLOCK_MONOTONIC, in ms.
    WorkerChannel(int fd, long long deadlineMs) : fd_(fd), deadlineMs_(deadlineMs) {}

    bool send(WorkerFrame type, const std::string& body);
    bool receive(WorkerFrame* type, std::string* body);

    ChannelFault fault() const { return fault_; }
    // Bytes of a frame that had begun to arrive when the reading stopped.
    size_t partialBytes() const { return partial_; }

private:
    bool wait(short events);
    bool readExactly(char* data, size_t size);

    int fd_;
    long long deadlineMs_;
    ChannelFault fault_ = ChannelFault::none;
    size_t partial_ = 0;
};

long long monotonicMs();
