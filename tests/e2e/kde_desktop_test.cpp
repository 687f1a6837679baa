// F5 and F6 through the real desktop portal: KWin headless (--virtual) with
// XWayland, in a session bus of its own that starts Debian's
// xdg-desktop-portal and its KDE backend on demand, a native Wayland terminal
// (weston-terminal) holding the focus, as an editor would. XWayland delivers
// no key while a Wayland window has the focus, so F5 and F6 reach tovu only
// as the portal's global shortcuts. Keys are pressed through KWin's
// fake-input protocol (tests/e2e/fake_input_keys.cpp), the focus is set and
// checked through KWin's scripting. The desktop and tovu run as an
// unprivileged user of the test's own (tests/e2e/desktop_user.h).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/e2e/desktop_client.h"
#include "tests/e2e/desktop_user.h"
#include "tests/e2e/picture_checks.h"
#include "tests/e2e/shader_fixtures.h"
#include "tests/e2e/tovu_session.h"
#include "tests/support/editor_saves.h"
#include "tests/support/file_contents.h"
#include "tests/support/private_session_bus.h"
#include "tests/support/scoped_environment.h"

namespace tovu::test {
namespace {

namespace fs = std::filesystem;

const char* const kLoaded = "Load Shader.";
const char* const kBound = "Wayland session: F5 and F6 are the desktop's global shortcuts (F5: F5, F6: F6)";
const char* const kReloadOnSave = "Wayland session: reload on save, F5 only while tovu's window has the focus";
const char kTerminalClass[] = "org.freedesktop.weston.wayland-terminal";
const char kPortal[] = "/usr/libexec/xdg-desktop-portal";
// evdev key codes (linux/input-event-codes.h)
constexpr int kKeyF5 = 63;
constexpr int kKeyF6 = 64;
// Longer than the save watch's settle time, by a margin for a loaded machine.
constexpr auto kQuiet = 800ms;

// Run by KWin once XWayland is up, with the desktop's environment: the
// services the bus starts get it as a Plasma session gives it to them, the
// test's X client may reach XWayland, and the test learns the addresses.
const char kSessionReady[] = R"(#!/bin/sh
dbus-update-activation-environment WAYLAND_DISPLAY DISPLAY XAUTHORITY
xhost +si:localuser:root >/dev/null
env > "$XDG_RUNTIME_DIR/session.part" && mv "$XDG_RUNTIME_DIR/session.part" "$XDG_RUNTIME_DIR/session.env"
)";

std::string valueIn(const std::string& environment, const std::string& name) {
    std::istringstream lines(environment);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind(name + "=", 0) == 0) return line.substr(name.size() + 1);
    return "";
}

std::string shaderText(const std::string& comment = "") { return flatShaders(0.2, 0.6, 0.8) + "// " + comment + "\n"; }

struct KdeDesktop : ::testing::Test {
    std::string skip;
    DesktopUser user{&skip};
    TemporaryDirectory copies;
    TemporaryDirectory runtime;  // XDG_RUNTIME_DIR, and HOME below it
    std::unique_ptr<ProcessRunner> session;
    std::unique_ptr<ProcessRunner> terminal;
    Environment desktop;  // what the desktop's clients get
    std::string xDisplay;
    std::string keysProgram;
    std::string kwin;  // the copy that runs
    int scripts = 0;

    void SetUp() override {
        for (const char* tool :
             {"/usr/bin/kwin_wayland", "/usr/bin/dbus-run-session", "/usr/bin/dbus-send",
              "/usr/bin/dbus-update-activation-environment", "/usr/bin/xhost", "/usr/bin/weston-terminal", kPortal}) {
            if (access(tool, X_OK) != 0)
                GTEST_SKIP() << tool << " is not installed (scripts/install-deps test installs it)";
        }
        if (access("/usr/share/dbus-1/services/org.freedesktop.impl.portal.desktop.kde.service", R_OK) != 0)
            GTEST_SKIP() << "xdg-desktop-portal-kde is not installed (scripts/install-deps test installs it)";
        if (!*TOVU_FAKE_INPUT_KEYS)
            GTEST_SKIP() << "the fake-input key client was not built: wayland-scanner, wayland-client and "
                            "plasma-wayland-protocols were missing (scripts/install-deps test installs them)";
        if (!skip.empty()) GTEST_SKIP() << skip;
        keysProgram = user.runnableCopy(TOVU_FAKE_INPUT_KEYS, copies);
        startSession();
        if (HasFatalFailure()) return;
        terminal = std::make_unique<ProcessRunner>(user.run(desktop, "/usr/bin/weston-terminal", {"--shell=/bin/sh"}));
        ASSERT_TRUE(waitFor([&] { return windowClasses().find(kTerminalClass) != std::string::npos; }))
            << "weston-terminal did not open:\n"
            << terminal->standardError() << report();
    }

    void TearDown() override {
        terminal.reset();
        // NOTE: ended with SIGTERM, KWin ends XWayland, which removes its
        // socket and lock file; SIGKILL would leave them.
        if (session) {
            for (pid_t pid : processesOf(kwin)) kill(pid, SIGTERM);
            session->waitForExit(kPatience);
        }
        session.reset();
        removeLeftXFiles();
    }

    void startSession() {
        fs::path home = fs::path(runtime.path()) / "home";
        fs::create_directories(home / ".config");
        // No screen locker in a test: it would take the keys after a while.
        std::ofstream(home / ".config" / "kscreenlockerrc") << "[Daemon]\nAutolock=false\nLockOnResume=false\n";
        // The session bus of the desktop, with its socket in the runtime
        // directory, which starts the portal and its backends on demand.
        std::ofstream(runtime.pathOf("session-bus.conf")) << sessionBusConfiguration(runtime.path(), true);
        std::ofstream(runtime.pathOf("session-ready")) << kSessionReady;
        chmod(runtime.pathOf("session-ready").c_str(), 0755);
        chmod(runtime.path().c_str(), 0700);
        for (const std::string& path : {runtime.path(), home.string(), (home / ".config").string(),
                                        (home / ".config" / "kscreenlockerrc").string(),
                                        runtime.pathOf("session-bus.conf"), runtime.pathOf("session-ready")})
            user.own(path);
        kwin = user.runnableCopy("/usr/bin/kwin_wayland", copies);
        session = std::make_unique<ProcessRunner>(user.run(
            {"XDG_RUNTIME_DIR=" + runtime.path(), "HOME=" + home.string(), "PATH=/usr/bin:/bin",
             "XDG_CURRENT_DESKTOP=KDE", "KWIN_WAYLAND_NO_PERMISSION_CHECKS=1"},
            "/usr/bin/dbus-run-session",
            {"--config-file=" + runtime.pathOf("session-bus.conf"), "--", kwin, "--virtual", "--xwayland", "--socket",
             "wayland-tovu-test", "--width", "1600", "--height", "1200", runtime.pathOf("session-ready")}));
        ASSERT_TRUE(waitFor([&] { return fs::exists(runtime.pathOf("session.env")); })) << "KWin did not start:\n"
                                                                                        << report();
        std::string environment = fileText(runtime.pathOf("session.env"));
        xDisplay = valueIn(environment, "DISPLAY");
        desktop = {"XDG_RUNTIME_DIR=" + runtime.path(),
                   "HOME=" + home.string(),
                   "PATH=/usr/bin:/bin",
                   "WAYLAND_DISPLAY=wayland-tovu-test",
                   "DISPLAY=" + xDisplay,
                   "XAUTHORITY=" + valueIn(environment, "XAUTHORITY"),
                   "DBUS_SESSION_BUS_ADDRESS=" + valueIn(environment, "DBUS_SESSION_BUS_ADDRESS")};
    }

    // The desktop's processes that run the program.
    std::vector<pid_t> processesOf(const std::string& program) {
        std::vector<pid_t> found;
        for (pid_t pid : user.processes()) {
            std::error_code ignored;
            if (fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ignored) == program) found.push_back(pid);
        }
        return found;
    }

    // XWayland's socket and lock file, when a session that went wrong left
    // them: only if no process holds the display any more.
    void removeLeftXFiles() {
        if (xDisplay.size() < 2) return;
        std::string number = xDisplay.substr(1);
        std::string lock = "/tmp/.X" + number + "-lock";
        // KWin does not wait for XWayland's end, which removes them.
        waitFor([&] { return !fs::exists(lock); }, 5s);
        std::ifstream in(lock);
        long pid = 0;
        if (!(in >> pid) || (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)) return;
        unlink(lock.c_str());
        unlink(("/tmp/.X11-unix/X" + number).c_str());
    }

    std::string report() {
        return "\nKWin and the services of its bus:\n" + (session ? session->standardError().substr(0, 6000) : "");
    }

    // Runs a client of the desktop to its end; its standard output.
    std::string client(const std::string& program, const std::vector<std::string>& arguments) {
        ProcessRunner runner(user.run(desktop, program, arguments));
        runner.waitForExit(kPatience);
        return runner.standardOutput();
    }

    // Runs a KWin script, whose report(text) comes back as the result (KWin
    // prints what scripts print on its standard error).
    std::string script(const std::string& body) {
        std::string name = "tovu-test-" + std::to_string(++scripts);
        std::string marker = "js: " + name + ": ";
        std::string path = runtime.pathOf(name + ".js");
        std::ofstream(path) << "function report(text) { print(\"" << name << ": \" + text); }\n" << body;
        user.own(path);
        client("/usr/bin/dbus-send", {"--session", "--print-reply", "--dest=org.kde.KWin", "/Scripting",
                                      "org.kde.kwin.Scripting.loadScript", "string:" + path, "string:" + name});
        client("/usr/bin/dbus-send",
               {"--session", "--print-reply", "--dest=org.kde.KWin", "/Scripting", "org.kde.kwin.Scripting.start"});
        std::string result;
        waitFor([&] {
            std::string text = session->standardError();
            size_t at = text.find(marker);
            if (at == std::string::npos) return false;
            at += marker.size();
            result = text.substr(at, text.find('\n', at) - at);
            return true;
        });
        client("/usr/bin/dbus-send", {"--session", "--print-reply", "--dest=org.kde.KWin", "/Scripting",
                                      "org.kde.kwin.Scripting.unloadScript", "string:" + name});
        return result;
    }
    std::string windowClasses() {
        return script(
            "var names = []; var list = workspace.clientList();\n"
            "for (var i = 0; i < list.length; ++i) names.push(list[i].resourceClass);\n"
            "report(names.join(','));\n");
    }
    // Gives the focus to the window of that class; true when KWin says it has it.
    bool focus(const std::string& windowClass) {
        std::string active = script(
            "var list = workspace.clientList();\n"
            "for (var i = 0; i < list.length; ++i)\n"
            "  if (list[i].resourceClass == '" +
            windowClass +
            "') workspace.activeClient = list[i];\n"
            "report(workspace.activeClient ? workspace.activeClient.resourceClass : 'none');\n");
        return active == windowClass;
    }
    // A tap of the key, through KWin's fake input, as a keyboard makes it.
    void tap(int key, int holdMs = 30) {
        ProcessRunner keys(user.run(
            desktop, keysProgram,
            {"press:" + std::to_string(key), "wait:" + std::to_string(holdMs), "release:" + std::to_string(key)}));
        std::optional<ExitStatus> status = keys.waitForExit(kPatience);
        ASSERT_TRUE(status && status->exited && status->code == 0) << keys.standardError();
    }

    struct Tovu {
        TemporaryDirectory work;
        std::unique_ptr<ProcessRunner> process;
        int loads() const { return countLines(process->standardOutput(), kLoaded); }
        bool told(const std::string& line) const { return process->standardError().find(line) != std::string::npos; }
    };
    // tovu in a working directory of its own, its shortcuts bound.
    std::unique_ptr<Tovu> startTovu(const std::string& mainFx) {
        auto tovu = std::make_unique<Tovu>();
        user.own(tovu->work.path());
        writeInPieces(tovu->work.pathOf("main.fx"), mainFx);
        user.own(tovu->work.pathOf("main.fx"));
        tovu->process =
            std::make_unique<ProcessRunner>(user.run(desktop, user.runnableTovu(copies), {}, tovu->work.path()));
        return tovu;
    }
    std::string report(const Tovu& tovu) {
        return "console:\n" + tovu.process->standardOutput() + "\nstandard error:\n" + tovu.process->standardError() +
               report();
    }
    // The shortcuts bound, the terminal focused.
    void waitUntilBoundAndFocusTheTerminal(const Tovu& tovu) {
        ASSERT_TRUE(waitFor([&] { return tovu.loads() == 1 && tovu.told(kBound); })) << report(tovu);
        ASSERT_TRUE(waitFor([&] { return windowClasses().find("tovu") != std::string::npos; })) << report(tovu);
        ASSERT_TRUE(focus(kTerminalClass)) << report(tovu);
    }
    int loadsAfterQuiet(const Tovu& tovu) {
        std::this_thread::sleep_for(kQuiet);
        return tovu.loads();
    }
};

TEST_F(KdeDesktop, AnF5TapInTheFocusedTerminalIsOneReloadAndASaveIsNone) {
    std::unique_ptr<Tovu> tovu = startTovu(shaderText());
    waitUntilBoundAndFocusTheTerminal(*tovu);
    int expected = 1;
    for (int holdMs : {30, 30, 5, 5, 100}) {
        SCOPED_TRACE(holdMs);
        tap(kKeyF5, holdMs);
        ++expected;
        ASSERT_TRUE(waitFor([&] { return tovu->loads() >= expected; })) << report(*tovu);
        EXPECT_EQ(loadsAfterQuiet(*tovu), expected) << report(*tovu);
    }
    // Bound, F5 is the shortcut's: a save alone does not reload.
    writeInPieces(tovu->work.pathOf("main.fx"), shaderText("saved"));
    EXPECT_EQ(loadsAfterQuiet(*tovu), expected) << report(*tovu);
    EXPECT_TRUE(focus(kTerminalClass)) << "the terminal kept the focus";
}

TEST_F(KdeDesktop, AnF6TapInTheFocusedTerminalSwitchesTheFilteringOnce) {
    std::unique_ptr<Tovu> tovu = startTovu(noiseShaders());
    waitUntilBoundAndFocusTheTerminal(*tovu);
    ScopedEnvironment environment;
    environment.set("DISPLAY", xDisplay);
    DesktopClient x;
    unsigned long window = x.waitForWindow("tovu", kPatience);
    ASSERT_NE(window, 0u);
    auto shows = [&](const std::function<bool(const Screenshot&)>& check) {
        return waitFor([&] { return check(x.capture(window)); });
    };
    auto blocky = [](const Screenshot& s) { return isBlockyNoise(s, kNoiseTexelWidth, kNoiseTexelHeight); };
    auto smooth = [](const Screenshot& s) { return isSmoothNoise(s, kNoiseTexelWidth); };
    ASSERT_TRUE(shows(blocky)) << report(*tovu);
    tap(kKeyF6);
    EXPECT_TRUE(shows(smooth)) << "filtering switched on\n" << report(*tovu);
    std::this_thread::sleep_for(kQuiet);
    EXPECT_TRUE(smooth(x.capture(window))) << "switched once";
    tap(kKeyF6);
    EXPECT_TRUE(shows(blocky)) << "and off again\n" << report(*tovu);
    EXPECT_EQ(tovu->loads(), 1) << "F6 is not F5";
}

// The desktop keeps the keys it granted under the program's name: a second
// run asks under the same name and gets them again.
TEST_F(KdeDesktop, ASecondRunStillGetsItsKeys) {
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        std::unique_ptr<Tovu> tovu = startTovu(shaderText());
        waitUntilBoundAndFocusTheTerminal(*tovu);
        tap(kKeyF5);
        ASSERT_TRUE(waitFor([&] { return tovu->loads() >= 2; })) << report(*tovu);
        EXPECT_EQ(loadsAfterQuiet(*tovu), 2) << report(*tovu);
        ScopedEnvironment environment;
        environment.set("DISPLAY", xDisplay);
        DesktopClient x;
        x.requestClose(x.waitForWindow("tovu", kPatience));
        std::optional<ExitStatus> status = tovu->process->waitForExit(kPatience);
        ASSERT_TRUE(status && status->exited && status->code == 0) << report(*tovu);
    }
}

TEST_F(KdeDesktop, WithoutItsPortalTovuReloadsOnSaveAndTakesTheKeysAgainWhenItReturns) {
    std::unique_ptr<Tovu> tovu = startTovu(shaderText());
    waitUntilBoundAndFocusTheTerminal(*tovu);
    std::vector<pid_t> portals = processesOf(kPortal);
    ASSERT_EQ(portals.size(), 1u) << report(*tovu);
    ASSERT_EQ(kill(portals[0], SIGKILL), 0);
    auto killedAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitFor([&] {
        return tovu->told(std::string(kReloadOnSave) + "; F6 only there too (the desktop portal went away)");
    })) << report(*tovu);
    EXPECT_LT(std::chrono::steady_clock::now() - killedAt, 1s) << report(*tovu);

    int expected = 1;
    for (const EditorSave& editor : editorSaves()) {
        SCOPED_TRACE(editor.name);
        editor.save(tovu->work.pathOf("main.fx"), shaderText(editor.name));
        ++expected;
        ASSERT_TRUE(waitFor([&] { return tovu->loads() >= expected; })) << report(*tovu);
        EXPECT_EQ(loadsAfterQuiet(*tovu), expected) << report(*tovu);
        expected = tovu->loads();
    }

    // The portal returns as it does on a desktop: started by the bus for the
    // next program that calls it.
    client("/usr/bin/dbus-send",
           {"--session", "--print-reply", "--dest=org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
            "org.freedesktop.DBus.Properties.Get", "string:org.freedesktop.portal.GlobalShortcuts", "string:version"});
    ASSERT_TRUE(waitFor([&] {
        std::string told = tovu->process->standardError();
        return told.find(kBound) != told.rfind(kBound);
    })) << report(*tovu);
    ASSERT_TRUE(focus(kTerminalClass)) << report(*tovu);
    tap(kKeyF5);
    ASSERT_TRUE(waitFor([&] { return tovu->loads() > expected; })) << report(*tovu);
    EXPECT_EQ(loadsAfterQuiet(*tovu), expected + 1) << report(*tovu);
}

}  // namespace
}  // namespace tovu::test
