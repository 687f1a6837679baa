#include "gfx/d3dx/compile_worker_channel.h"

#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

long long monotonicMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000LL + now.tv_nsec / 1000000;
}

// False at the deadline, or when the socket fails (fault set either way).
bool WorkerChannel::wait(short events) {
    for (;;) {
        long long left = deadlineMs_ - monotonicMs();
        if (left <= 0) {
            fault_ = events == POLLOUT ? ChannelFault::deadlineWriting : ChannelFault::deadlineReading;
            return false;
        }
        pollfd ready{fd_, events, 0};
        int count = poll(&ready, 1, int(left));
        if (count > 0) return true;  // readable, writable or hung up: the call says which
        if (count < 0 && errno != EINTR) {
            fault_ = ChannelFault::peerClosed;
            return false;
        }
    }
}

bool WorkerChannel::send(WorkerFrame type, const std::string& body) {
    std::string frame = frameBytes(type, body);
    size_t done = 0;
    while (done < frame.size()) {
        // NOTE: MSG_NOSIGNAL: a helper that died must not take the program
        // down with SIGPIPE.
        ssize_t sent = ::send(fd_, frame.data() + done, frame.size() - done, MSG_NOSIGNAL);
        if (sent > 0) {
            done += size_t(sent);
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!wait(POLLOUT)) return false;
        } else if (!(sent < 0 && errno == EINTR)) {
            fault_ = ChannelFault::peerClosed;
            return false;
        }
    }
    return true;
}

bool WorkerChannel::readExactly(char* data, size_t size) {
    while (size > 0) {
        ssize_t got = read(fd_, data, size);
        if (got > 0) {
            data += got;
            size -= size_t(got);
            partial_ += size_t(got);
        } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!wait(POLLIN)) return false;
        } else if (!(got < 0 && errno == EINTR)) {
            fault_ = ChannelFault::peerClosed;
            return false;
        }
    }
    return true;
}

bool WorkerChannel::receive(WorkerFrame* type, std::string* body) {
    partial_ = 0;
    char header[kFrameHeaderBytes];
    uint32_t size = 0;
    if (!readExactly(header, sizeof header)) return false;
    if (!readFrameHeader(header, type, &size)) {
        fault_ = ChannelFault::notProtocol;
        return false;
    }
    body->resize(size);
    if (!readExactly(body->empty() ? nullptr : &(*body)[0], size)) return false;
    partial_ = 0;
    return true;
}
