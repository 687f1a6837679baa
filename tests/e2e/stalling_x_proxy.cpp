#include "tests/e2e/stalling_x_proxy.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace tovu::test {

namespace {

constexpr size_t kMostHeld = 1 << 20;  // per direction, before reading waits

// The bytes a client sends, cut into the connection setup and the requests
// (X protocol: a 4-byte header, the length in 4-byte units, 0 for a big
// request whose length follows).
struct ClientStream {
    bool setupDone = false;
    bool bigEndian = false;
    size_t passing = 0;  // bytes of the setup or request under way
    std::string held;    // read, not yet let through
    std::string out;     // let through, not yet written
};

size_t number(const ClientStream& s, size_t at, int bytes) {
    size_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        size_t byte = static_cast<unsigned char>(s.held[at + (s.bigEndian ? i : bytes - 1 - i)]);
        value = value << 8 | byte;
    }
    return value;
}

size_t padded(size_t length) { return (length + 3) & ~size_t(3); }

// Lets through what may pass of the held bytes, up to the start of a request
// of the kind to stop at; true when one starts the held bytes.
bool letThrough(ClientStream& s, int stopMajor, int stopMinor) {
    for (;;) {
        if (s.passing) {
            size_t n = std::min(s.passing, s.held.size());
            if (!n) return false;
            s.out.append(s.held, 0, n);
            s.held.erase(0, n);
            s.passing -= n;
        } else if (!s.setupDone) {
            if (s.held.size() < 12) return false;
            s.bigEndian = s.held[0] == 'B';
            s.passing = 12 + padded(number(s, 6, 2)) + padded(number(s, 8, 2));
            s.setupDone = true;
        } else {
            if (s.held.size() < 4) return false;
            size_t units = number(s, 2, 2);
            if (units == 0) {
                if (s.held.size() < 8) return false;
                units = number(s, 4, 4);
            }
            int major = static_cast<unsigned char>(s.held[0]), minor = static_cast<unsigned char>(s.held[1]);
            if (major == stopMajor && (stopMinor < 0 || minor == stopMinor)) return true;
            s.passing = std::max<size_t>(units * 4, 4);
        }
    }
}

sockaddr_un unixAddress(const std::string& path, bool abstract, socklen_t* length) {
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    size_t at = abstract ? 1 : 0;
    std::memcpy(address.sun_path + at, path.data(), std::min(path.size(), sizeof address.sun_path - at - 1));
    *length = socklen_t(offsetof(sockaddr_un, sun_path) + at + path.size() + (abstract ? 0 : 1));
    return address;
}

bool exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Reads what the descriptor has into buffer; false at its end or an error.
bool readInto(int descriptor, std::string& buffer) {
    char chunk[65536];
    ssize_t n = read(descriptor, chunk, sizeof chunk);
    if (n > 0) buffer.append(chunk, size_t(n));
    return n > 0 || (n < 0 && (errno == EAGAIN || errno == EINTR));
}

bool writeFrom(int descriptor, std::string& buffer) {
    ssize_t n = send(descriptor, buffer.data(), buffer.size(), MSG_NOSIGNAL);
    if (n > 0) buffer.erase(0, size_t(n));
    return n >= 0 || errno == EAGAIN || errno == EINTR;
}

}  // namespace

struct StallingXProxy::Connection {
    int client = -1, server = -1;
    ClientStream up;
    std::string down;  // from the server, not yet written to the client
    bool open = true;
    ~Connection() {
        if (client >= 0) close(client);
        if (server >= 0) close(server);
    }
};

StallingXProxy::StallingXProxy(const std::string& serverDisplay)
    : serverSocket_("/tmp/.X11-unix/X" + serverDisplay.substr(1)) {
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0 || !claimDisplayNumber()) return;
    thread_ = std::thread([this] { run(); });
}

StallingXProxy::~StallingXProxy() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    if (wake_[1] >= 0 && write(wake_[1], "q", 1) < 0) {
        // The pipe is full: the thread is awake already.
    }
    if (thread_.joinable()) thread_.join();
    connections_.clear();
    for (int descriptor : {listening_, wake_[0], wake_[1]})
        if (descriptor >= 0) close(descriptor);
}

// Clients reach a display's abstract socket first; binding one is refused
// while anyone holds it, which makes the number ours. Numbers far above
// those that servers pick for themselves, and none that a server holds by
// its file or lock alone.
bool StallingXProxy::claimDisplayNumber() {
    for (int number = 1000 + getpid() % 500, tries = 0; tries < 500; ++number, ++tries) {
        std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
        if (exists(name) || exists("/tmp/.X" + std::to_string(number) + "-lock")) continue;
        int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        socklen_t length = 0;
        sockaddr_un address = unixAddress(name, true, &length);
        if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&address), length) == 0 && listen(s, 16) == 0) {
            listening_ = s;
            display_ = ":" + std::to_string(number);
            return true;
        }
        if (s >= 0) close(s);
    }
    return false;
}

void StallingXProxy::stopAt(uint8_t major, int minor) {
    std::lock_guard<std::mutex> lock(mutex_);
    stopMajor_ = major;
    stopMinor_ = minor;
    if (write(wake_[1], "s", 1) < 0) {
        // The pipe is full: the thread is awake already.
    }
}

bool StallingXProxy::waitUntilStopped(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return stopped_; });
}

void StallingXProxy::resume() {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = false;
    stopMajor_ = -1;
    if (write(wake_[1], "r", 1) < 0) {
        // The pipe is full: the thread is awake already.
    }
}

void StallingXProxy::serve(Connection& c) {
    int major = -1, minor = -1;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopped_) return;
        major = stopMajor_;
        minor = stopMinor_;
    }
    if (letThrough(c.up, major, minor)) {
        std::lock_guard<std::mutex> lock(mutex_);
        stopped_ = true;
        changed_.notify_all();
    }
}

// Each connection's two descriptors: read while there is room, written
// while there is something for them; neither while stopped.
std::vector<pollfd> StallingXProxy::descriptorsToWatch(bool stopped) const {
    std::vector<pollfd> watched = {{wake_[0], POLLIN, 0}, {listening_, short(stopped ? 0 : POLLIN), 0}};
    for (const auto& c : connections_) {
        short client = 0, server = 0;
        if (!stopped) {
            if (c->up.held.size() + c->up.out.size() < kMostHeld) client |= POLLIN;
            if (!c->down.empty()) client |= POLLOUT;
            if (c->down.size() < kMostHeld) server |= POLLIN;
            if (!c->up.out.empty()) server |= POLLOUT;
        }
        watched.push_back({c->client, client, 0});
        watched.push_back({c->server, server, 0});
    }
    return watched;
}

// A client that has just connected, with a connection of its own to the
// server.
void StallingXProxy::acceptClient() {
    int client = accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    socklen_t length = 0;
    sockaddr_un address = unixAddress(serverSocket_, false, &length);
    if (client >= 0 && server >= 0 && connect(server, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
        fcntl(server, F_SETFL, O_NONBLOCK) == 0) {
        auto c = std::make_unique<Connection>();
        c->client = client;
        c->server = server;
        connections_.push_back(std::move(c));
    } else {
        if (client >= 0) close(client);
        if (server >= 0) close(server);
    }
}

void StallingXProxy::moveBytes(const std::vector<pollfd>& watched) {
    for (size_t i = 0; i < connections_.size(); ++i) {
        Connection& c = *connections_[i];
        short fromClient = watched[2 + 2 * i].revents, fromServer = watched[3 + 2 * i].revents;
        if ((fromClient & (POLLIN | POLLHUP | POLLERR)) && !readInto(c.client, c.up.held)) c.open = false;
        if ((fromServer & (POLLIN | POLLHUP | POLLERR)) && !readInto(c.server, c.down)) c.open = false;
        serve(c);
        if ((fromClient & POLLOUT) && !writeFrom(c.client, c.down)) c.open = false;
        if ((fromServer & POLLOUT) && !writeFrom(c.server, c.up.out)) c.open = false;
    }
    // Whatever resume() freed is let through in the next round.
    for (const auto& c : connections_) serve(*c);
    connections_.erase(std::remove_if(connections_.begin(), connections_.end(),
                                      [](const std::unique_ptr<Connection>& c) { return !c->open; }),
                       connections_.end());
}

void StallingXProxy::run() {
    for (;;) {
        bool stopped = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (quit_) return;
            stopped = stopped_;
        }
        std::vector<pollfd> watched = descriptorsToWatch(stopped);
        if (poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR) return;
        char drained[64];
        while (read(wake_[0], drained, sizeof drained) > 0) {
        }
        if (watched[1].revents & POLLIN) acceptClient();  // the list of descriptors has changed: watched is stale
        else moveBytes(watched);
    }
}

}  // namespace tovu::test
