#include "tests/e2e/tovu_session.h"

#include <filesystem>
#include <stdexcept>
#include <thread>

namespace tovu::test {

const char* tovuBinary() { return TOVU_BINARY; }

namespace {

ProcessOptions sessionOptions(const TemporaryDirectory& directory) {
    ProcessOptions options;
    // Never the desktop's session bus of whoever runs the tests.
    options.unsetEnvironment = {"WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"};
    options.program = tovuBinary();
    options.workingDirectory = directory.path();
    return options;
}

}  // namespace

TovuSession::TovuSession(const std::string& mainFx, bool boundByFileModes,
                         const std::vector<std::pair<std::string, std::string>>& environment) {
    if (!mainFx.empty()) directory_.writeFile("main.fx", mainFx);
    ProcessOptions options = sessionOptions(directory_);
    options.environment = environment;
    options.boundByFileModes = boundByFileModes;
    process_ = std::make_unique<ProcessRunner>(options);
}

TovuSession::TovuSession(const std::string& mainFx, const ShellStart& start) {
    if (!mainFx.empty()) directory_.writeFile("main.fx", mainFx);
    ProcessOptions options = sessionOptions(directory_);
    std::string line = "exec \"$0\" " + start.redirections;
    if (!start.setup.empty()) line = start.setup + "; " + line;
    options.arguments = {"-c", line, start.program.empty() ? options.program : start.program};
    options.program = "/bin/sh";
    process_ = std::make_unique<ProcessRunner>(options);
}

bool TovuSession::waitForWindow() {
    window_ = desktop_.waitForWindow("tovu", kPatience);
    return window_ != 0;
}

bool TovuSession::waitForConsoleLines(const std::string& line, int count, std::chrono::milliseconds timeout) {
    return process_->waitForOutput([&](const std::string& text) { return countLines(text, line) >= count; }, timeout);
}

bool TovuSession::waitForConsole(const std::function<bool(const std::string&)>& predicate,
                                 std::chrono::milliseconds timeout) {
    return process_->waitForOutput(predicate, timeout);
}

bool TovuSession::waitForPicture(const std::function<bool(const Screenshot&)>& check,
                                 std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        try {
            lastShot_ = desktop_.capture(window_);
        } catch (const std::runtime_error&) {
            return false;
        }
        if (check(lastShot_)) return true;
        std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

std::string TovuSession::report(const std::string& name) {
    std::string text = "console:\n" + process_->standardOutput() + "\nstandard error:\n" + process_->standardError();
    if (lastShot_.width > 0) {
        std::string path = (std::filesystem::temp_directory_path() / ("tovu-e2e-" + name + ".ppm")).string();
        lastShot_.save(path);
        text += "\nlast capture: " + path;
    }
    return text;
}

}  // namespace tovu::test
