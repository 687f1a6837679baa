// The program code on this layer, with the fake Direct3D behind it:
// its window appears as asked, and Escape from the keyboard ends it with
// exit code 0.
#include <gtest/gtest.h>

#include "tests/support/process_runner.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/x_client.h"

namespace tovu::test {
namespace {

using std::chrono::milliseconds;

TEST(Program, OpensItsWindowAndEndsOnEscapeWithExitCodeZero) {
    XClient desktop;
    TemporaryDirectory directory;
    ProcessRunner program({PROGRAM_WITH_FAKE_DIRECT3D, {}, directory.path(), {}, {}});
    unsigned long window = desktop.waitForWindow("tovu", milliseconds(10000));
    ASSERT_NE(window, 0u) << program.standardError();
    WindowGeometry g = desktop.geometry(window);
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.y, 0);
    EXPECT_EQ(g.width, 1280);
    EXPECT_EQ(g.height, 1024);
    EXPECT_FALSE(program.waitForExit(milliseconds(300))) << "it runs until told to end";

    desktop.tapKey("Escape");
    auto status = program.waitForExit(milliseconds(10000));
    ASSERT_TRUE(status) << "still running after Escape";
    EXPECT_TRUE(status->exited);
    EXPECT_EQ(status->code, 0) << program.standardError();
}

}  // namespace
}  // namespace tovu::test
