// How tovu ends: the four ways a user or the desktop can end it, a start
// with no X display at all, and the command line.
#include <gtest/gtest.h>

#include <functional>

#include "tests/e2e/shader_fixtures.h"
#include "tests/e2e/tovu_session.h"

namespace tovu::test {
namespace {

struct Ending {
    const char* name;
    std::function<void(DesktopClient&, unsigned long window)> act;
};

void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

class Ends : public ::testing::TestWithParam<Ending> {};

TEST_P(Ends, WithExitCodeZero) {
    TovuSession tovu(gradientShaders());
    ASSERT_TRUE(tovu.waitForWindow()) << tovu.report(GetParam().name);
    ASSERT_TRUE(tovu.waitForConsoleLines("Load Shader.", 1)) << tovu.report(GetParam().name);

    GetParam().act(tovu.desktop(), tovu.window());
    std::optional<ExitStatus> status = tovu.waitForExit();
    ASSERT_TRUE(status) << "still running\n" << tovu.report(GetParam().name);
    EXPECT_TRUE(status->exited) << "ended by signal " << status->code << "\n" << tovu.report(GetParam().name);
    EXPECT_EQ(status->code, 0) << tovu.report(GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Tovu, Ends,
    ::testing::Values(Ending{"Escape",
                             [](DesktopClient& d, unsigned long w) {
                                 d.focus(w);
                                 d.tapKey("Escape");
                             }},
                      Ending{"CloseButton", [](DesktopClient& d, unsigned long w) { d.requestClose(w); }},
                      Ending{"AltF4",
                             [](DesktopClient& d, unsigned long w) {
                                 d.focus(w);
                                 d.pressKey("Alt_L");
                                 d.tapKey("F4");
                                 d.releaseKey("Alt_L");
                             }},
                      Ending{"DestroyedByAnotherClient", [](DesktopClient& d, unsigned long w) { d.destroy(w); }}),
    [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

// tovu with these arguments in a folder of the gradient shaders, and no
// DISPLAY.
ProcessOptions withoutDisplay(const TemporaryDirectory& directory, const std::vector<std::string>& arguments = {}) {
    directory.writeFile("main.fx", gradientShaders());
    ProcessOptions options;
    options.program = tovuBinary();
    options.arguments = arguments;
    options.workingDirectory = directory.path();
    options.unsetEnvironment = {"DISPLAY"};
    return options;
}

TEST(NoDisplay, SaysItCannotCreateTheWindowAndExitsWithOne) {
    TemporaryDirectory directory;
    ProcessRunner tovu(withoutDisplay(directory));

    std::optional<ExitStatus> status = tovu.waitForExit(kPatience);
    ASSERT_TRUE(status) << "still running without a display";
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 1);
    EXPECT_EQ(splitLines(tovu.standardError()), std::vector<std::string>{"ERROR : Can't Create Window"})
        << tovu.standardError();
    EXPECT_EQ(tovu.standardOutput(), "");
}

// --help and --version answer on standard output and end with 0 before any
// window is asked for (so without a display too); other arguments are
// ignored, and tovu goes on to need its display.
struct Arguments {
    const char* name;
    std::vector<std::string> words;
    int exitCode;
    std::string firstOutputLine;
    std::vector<std::string> standardError;
};

void PrintTo(const Arguments& arguments, std::ostream* out) { *out << arguments.name; }

class CommandLine : public ::testing::TestWithParam<Arguments> {};

TEST_P(CommandLine, IsAnsweredOrIgnoredWithoutADisplay) {
    const Arguments& arguments = GetParam();
    TemporaryDirectory directory;
    ProcessRunner tovu(withoutDisplay(directory, arguments.words));

    std::optional<ExitStatus> status = tovu.waitForExit(kPatience);
    ASSERT_TRUE(status) << "still running without a display";
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, arguments.exitCode);
    std::vector<std::string> output = splitLines(tovu.standardOutput());
    EXPECT_EQ(output.empty() ? "" : output.front(), arguments.firstOutputLine) << tovu.standardOutput();
    EXPECT_EQ(splitLines(tovu.standardError()), arguments.standardError) << tovu.standardError();
}

const std::vector<std::string> kNoWindow = {"ERROR : Can't Create Window"};

INSTANTIATE_TEST_SUITE_P(Tovu, CommandLine,
                         ::testing::Values(Arguments{"Help", {"--help"}, 0, "usage: tovu", {}},
                                           Arguments{"Version", {"--version"}, 0, "tovu " TOVU_VERSION, {}},
                                           Arguments{"HelpAfterAFileName", {"main.fx", "--help"}, 0, "usage: tovu", {}},
                                           Arguments{"UnknownOption", {"--fullscreen"}, 1, "", kNoWindow},
                                           Arguments{"ShortFlag", {"-h"}, 1, "", kNoWindow}),
                         [](const ::testing::TestParamInfo<Arguments>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovu::test
