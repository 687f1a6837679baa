// An X display in front of a test's own server that stops answering at a
// chosen request, as a server stopped at that very moment would: bytes pass
// both ways until a client sends a request of the kind asked for; from it on
// nothing moves on any connection (a stopped server stops all its clients),
// until resume() lets everything through. Stopping the server itself with a
// signal lands wherever its clients happen to be; this lands inside one call.
#pragma once

#include <poll.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tovu::test {

class StallingXProxy {
public:
    // In front of the server on serverDisplay (":N").
    explicit StallingXProxy(const std::string& serverDisplay);
    ~StallingXProxy();
    StallingXProxy(const StallingXProxy&) = delete;
    StallingXProxy& operator=(const StallingXProxy&) = delete;

    // ":M" for the clients, or empty when no display number could be had.
    const std::string& display() const { return display_; }

    // The next request with this major opcode (and this minor one, the
    // request's second byte, unless it is -1) stops everything, before the
    // server has seen it.
    void stopAt(uint8_t major, int minor = -1);
    bool waitUntilStopped(std::chrono::milliseconds timeout);
    void resume();

    struct Connection;

private:
    void run();
    std::vector<pollfd> descriptorsToWatch(bool stopped) const;
    void acceptClient();
    void moveBytes(const std::vector<pollfd>& watched);
    void serve(Connection& connection);
    bool claimDisplayNumber();

    std::string serverSocket_;
    std::string display_;
    int listening_ = -1;
    int wake_[2] = {-1, -1};
    std::vector<std::unique_ptr<Connection>> connections_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int stopMajor_ = -1, stopMinor_ = -1;
    bool stopped_ = false, quit_ = false;
    std::thread thread_;
};

}  // namespace tovu::test
