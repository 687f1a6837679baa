#include "tests/support/private_session_bus.h"

#include <fstream>
#include <stdexcept>

namespace tovu::test {

std::string sessionBusConfiguration(const std::string& directory, bool systemServices) {
    std::string configuration = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=@DIR@</listen>
  <auth>EXTERNAL</auth>
@SERVICES@  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
    configuration.replace(configuration.find("@DIR@"), 5, directory);
    configuration.replace(configuration.find("@SERVICES@"), 10,
                          systemServices ? "  <standard_session_servicedirs/>\n" : "");
    return configuration;
}

PrivateSessionBus::PrivateSessionBus() {
    std::string path = directory_.pathOf("session.conf");
    std::ofstream(path) << sessionBusConfiguration(directory_.path(), false);
    ProcessOptions options;
    options.program = "/usr/bin/dbus-daemon";
    options.arguments = {"--config-file=" + path, "--nofork", "--print-address=1"};
    daemon_ = std::make_unique<ProcessRunner>(options);
    bool printed = daemon_->waitForOutput([](const std::string& text) { return text.find('\n') != std::string::npos; },
                                          std::chrono::seconds(20));
    std::string output = daemon_->standardOutput();
    if (!printed) throw std::runtime_error("dbus-daemon did not start: " + daemon_->standardError());
    address_ = output.substr(0, output.find_first_of("\r\n"));
}

}  // namespace tovu::test
