// An Xvfb of the test's own, for the tests that kill their X server or need
// one started differently (without GLX, say): on a display number the server
// picks itself, so that it never meets another test's server.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tovu::test {

class PrivateXServer {
public:
    // Waits up to 60 s for the server to say its display number.
    explicit PrivateXServer(const std::vector<std::string>& extraArguments = {});
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // ":N", or empty when the server did not start.
    const std::string& display() const { return display_; }

    // SIGKILL: the server goes away at once, as when it crashes; the socket
    // that it leaves behind is removed after it. Its display number stays
    // taken until this object goes, so that a client that connects late
    // finds no server rather than another test's.
    void kill();
    // SIGSTOP and SIGCONT: a server that answers nothing for a while, as
    // one that is swapped out or busy would.
    void suspend();
    void resume();

private:
    pid_t pid_ = -1;
    std::string display_;
    std::string socketIdentity_;
    int numberHeld_ = -1;  // a socket bound to the dead server's abstract name
};

}  // namespace tovu::test
