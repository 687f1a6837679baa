// How tovu ends: the four ways a user or the desktop can end it, and a start
// with no X display at all.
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

TEST(NoDisplay, SaysItCannotCreateTheWindowAndExitsWithOne) {
    TemporaryDirectory directory;
    directory.writeFile("main.fx", gradientShaders());
    ProcessOptions options;
    options.program = tovuBinary();
    options.workingDirectory = directory.path();
    options.unsetEnvironment = {"DISPLAY"};
    ProcessRunner tovu(options);

    std::optional<ExitStatus> status = tovu.waitForExit(kPatience);
    ASSERT_TRUE(status) << "still running without a display";
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 1);
    EXPECT_EQ(splitLines(tovu.standardError()), std::vector<std::string>{"ERROR : Can't Create Window"})
        << tovu.standardError();
    EXPECT_EQ(tovu.standardOutput(), "");
}

}  // namespace
}  // namespace tovu::test
