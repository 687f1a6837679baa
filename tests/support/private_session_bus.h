// A dbus-daemon of the test's own, in the session bus's configuration but
// with no service files, so that nothing of the machine's desktop (a real
// portal) is started on it. Ended with the object.
#pragma once

#include <memory>
#include <string>

#include "tests/support/process_runner.h"
#include "tests/support/temporary_directory.h"

namespace tovu::test {

// A session bus's configuration: its socket in the directory, every client
// of the user allowed everything; with systemServices, the services of the
// system (a real portal) started on demand.
std::string sessionBusConfiguration(const std::string& directory, bool systemServices);

class PrivateSessionBus {
public:
    // Throws std::runtime_error when dbus-daemon cannot be started.
    PrivateSessionBus();

    // The value for DBUS_SESSION_BUS_ADDRESS.
    const std::string& address() const { return address_; }
    // Ends the daemon, as when the desktop session goes away.
    void stop() { daemon_->kill(); }

private:
    TemporaryDirectory directory_;
    std::unique_ptr<ProcessRunner> daemon_;
    std::string address_;
};

}  // namespace tovu::test
