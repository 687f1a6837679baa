// F5 on a real Wayland desktop: sway, headless, with XWayland, and a native
// Wayland terminal (foot) holding the focus, as an editor would. XWayland
// delivers no key while a Wayland window has the focus, and sway offers no
// global shortcuts, so every way of saving must be one reload, and F5 must
// still work in tovu's own window. Keys are typed by wtype through sway.
// sway refuses to run as root: as root, the test runs the desktop and tovu
// as an unprivileged user of its own (tests/e2e/desktop_user.h), and skips,
// saying why, when it cannot.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/e2e/desktop_user.h"
#include "tests/e2e/shader_fixtures.h"
#include "tests/e2e/tovu_session.h"
#include "tests/support/editor_saves.h"
#include "tests/support/process_runner.h"
#include "tests/support/temporary_directory.h"

namespace tovu::test {
namespace {

namespace fs = std::filesystem;

const char* const kLoaded = "Load Shader.";
// Longer than the save watch's settle time, by a margin for a loaded machine.
constexpr auto kQuiet = 800ms;

std::string fileNamed(const std::string& directory, const std::string& prefix, const std::string& suffix = "") {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(directory, ignored)) {
        std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0 && name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
            name.find(".lock") == std::string::npos)
            return entry.path().string();
    }
    return "";
}

std::string shaderText(const std::string& comment = "") { return flatShaders(0.2, 0.6, 0.8) + "// " + comment + "\n"; }

struct SwayDesktop : ::testing::Test {
    std::string skip;
    DesktopUser user{&skip};
    TemporaryDirectory runtime;  // XDG_RUNTIME_DIR and HOME of the desktop
    std::unique_ptr<ProcessRunner> sway;
    std::unique_ptr<ProcessRunner> terminal;
    Environment desktop;  // what the desktop's clients get
    std::string xDisplay;

    void SetUp() override {
        for (const char* tool :
             {"/usr/bin/sway", "/usr/bin/swaymsg", "/usr/bin/Xwayland", "/usr/bin/foot", "/usr/bin/wtype"}) {
            if (access(tool, X_OK) != 0)
                GTEST_SKIP() << tool << " is not installed (scripts/install-deps test installs it)";
        }
        if (!skip.empty()) GTEST_SKIP() << skip;
        user.own(runtime.path());
        std::ofstream(runtime.pathOf("sway.conf")) << "xwayland enable\n"
                                                      "output HEADLESS-1 resolution 1600x1200\n";
        sway = std::make_unique<ProcessRunner>(
            user.run({"XDG_RUNTIME_DIR=" + runtime.path(), "HOME=" + runtime.path(), "PATH=/usr/bin:/bin",
                      "WLR_BACKENDS=headless", "WLR_RENDERER=pixman", "WLR_LIBINPUT_NO_DEVICES=1"},
                     "/usr/bin/sway", {"-c", runtime.pathOf("sway.conf")}));
        std::string waylandSocket;
        std::string swaySocket;
        ASSERT_TRUE(waitFor([&] {
            waylandSocket = fileNamed(runtime.path(), "wayland-");
            swaySocket = fileNamed(runtime.path(), "sway-ipc.", ".sock");
            return !waylandSocket.empty() && !swaySocket.empty();
        })) << "sway did not start:\n"
            << sway->standardError();
        desktop = {"XDG_RUNTIME_DIR=" + runtime.path(), "HOME=" + runtime.path(), "PATH=/usr/bin:/bin",
                   "WAYLAND_DISPLAY=" + fs::path(waylandSocket).filename().string(), "SWAYSOCK=" + swaySocket};

        // XWayland's display is sway's to choose; its clients are told it.
        swaymsg({"exec", "printenv DISPLAY > " + runtime.pathOf("x-display")});
        ASSERT_TRUE(waitFor([&] {
            std::ifstream(runtime.pathOf("x-display")) >> xDisplay;
            return !xDisplay.empty();
        })) << "no XWayland display:\n"
            << sway->standardError();

        terminal = std::make_unique<ProcessRunner>(
            user.run(desktop, "/usr/bin/foot", {"--app-id=tovu-test-terminal", "sleep", "600"}));
        ASSERT_TRUE(waitFor([&] { return tree().find("\"tovu-test-terminal\"") != std::string::npos; }))
            << "foot did not open:\n"
            << terminal->standardError();
    }

    // Runs a client of the desktop to its end; its standard output.
    std::string client(const std::string& program, const std::vector<std::string>& arguments) {
        ProcessRunner runner(user.run(desktop, program, arguments));
        runner.waitForExit(kPatience);
        return runner.standardOutput();
    }
    // Raw: on a terminal, swaymsg would print a summary instead of its JSON.
    std::string swaymsg(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), "--raw");
        return client("/usr/bin/swaymsg", arguments);
    }
    std::string tree() { return swaymsg({"-t", "get_tree"}); }
    // Whether sway has given the focus to the window whose property (as in
    // its tree: "class": "tovu") is given; a node's "focused" comes before
    // its properties.
    bool hasFocus(const std::string& property) {
        std::string t = tree();
        size_t node = t.find(property);
        size_t flag = node == std::string::npos ? node : t.rfind("\"focused\":", node);
        const std::string focused = "\"focused\": true";
        return flag != std::string::npos && t.compare(flag, focused.size(), focused) == 0;
    }
    bool focus(const std::string& criteria) {
        return swaymsg({criteria + " focus"}).find("\"success\": true") != std::string::npos;
    }
};

TEST_F(SwayDesktop, WithATerminalFocusedEachWayOfSavingIsOneReloadAndF5StillWorksInTovusWindow) {
    TemporaryDirectory copies;
    TemporaryDirectory work;
    user.own(work.path());
    writeInPieces(work.pathOf("main.fx"), shaderText());
    // Without WAYLAND_DISPLAY: tovu must tell XWayland's server by itself.
    ProcessRunner tovu(user.run({"DISPLAY=" + xDisplay, "XDG_RUNTIME_DIR=" + runtime.path(), "PATH=/usr/bin:/bin"},
                                user.runnableTovu(copies), {}, work.path()));
    auto loads = [&] { return countLines(tovu.standardOutput(), kLoaded); };
    auto report = [&] {
        return "console:\n" + tovu.standardOutput() + "\nstandard error:\n" + tovu.standardError() + "\nsway:\n" +
               sway->standardError().substr(0, 4000);
    };
    ASSERT_TRUE(waitFor([&] { return loads() == 1; })) << report();
    ASSERT_TRUE(waitFor([&] {
        return tovu.standardError().find("Wayland session: reload on save") != std::string::npos;
    })) << report();
    ASSERT_TRUE(waitFor([&] { return tree().find("\"class\": \"tovu\"") != std::string::npos; })) << report();

    ASSERT_TRUE(focus("[app_id=\"tovu-test-terminal\"]"));
    ASSERT_TRUE(waitFor([&] { return hasFocus("\"app_id\": \"tovu-test-terminal\""); })) << tree();
    std::this_thread::sleep_for(300ms);
    client("/usr/bin/wtype", {"-k", "F5"});
    std::this_thread::sleep_for(kQuiet);
    EXPECT_EQ(loads(), 1) << "F5 typed into the terminal reached tovu, which XWayland cannot do\n" << report();

    // Each save is one load of the finished file; only a save that closes
    // the file halfway may be caught there first (a load that fails), when
    // tovu looks between its steps.
    int expected = 1;
    auto errors = [&] { return countLinesStartingWith(tovu.standardOutput(), "Error : "); };
    for (const EditorSave& editor : editorSaves()) {
        SCOPED_TRACE(editor.name);
        int errorsBefore = errors();
        editor.save(work.pathOf("main.fx"), shaderText(editor.name));
        ++expected;
        ASSERT_TRUE(waitFor([&] { return loads() >= expected; })) << report();
        std::this_thread::sleep_for(kQuiet);
        EXPECT_EQ(loads(), expected) << report();
        EXPECT_LE(errors() - errorsBefore, editor.closesBeforeItIsDone ? 1 : 0)
            << "a reload read a file before its save was finished:\n"
            << report();
        EXPECT_EQ(splitLines(tovu.standardOutput()).back(), kLoaded) << report();
        expected = loads();
    }

    ASSERT_TRUE(focus("[class=\"tovu\"]"));
    ASSERT_TRUE(waitFor([&] { return hasFocus("\"class\": \"tovu\""); })) << tree();
    // NOTE: wtype types through a virtual keyboard with a keymap of its own
    // (F5 on keycode 9), and XWayland tells its clients of a new keymap
    // only after the key that brought it, so a key typed at once reads as
    // the old map's key (keycode 9 is Escape there: seen with a raw-event
    // logger on XWayland 22.1). Waiting a second after its keyboard appears,
    // wtype lets the keymap arrive first.
    std::this_thread::sleep_for(300ms);
    client("/usr/bin/wtype", {"-s", "1000", "-k", "F5"});
    bool reloaded = waitFor([&] { return loads() > expected; });
    // At least one: the key is down for however many frames it takes sway
    // to deliver its release.
    EXPECT_TRUE(reloaded) << "F5 in tovu's own window\n" << report();
}

}  // namespace
}  // namespace tovu::test
