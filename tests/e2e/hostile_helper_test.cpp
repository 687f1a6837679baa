// A compile helper that is not well: stopped, silent, stalled halfway
// through an answer, speaking garbage, ending without a word. tovu and
// tovu-compile find it through their own executable, so a copy of the build
// with a shell script in the helper's place stands for each. The exchange
// with the helper has one deadline, every write and every read included:
// the load fails with a line that names who did not answer. An Escape or a
// close while the load waits on the helper cuts the compile short.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "tests/e2e/helper_processes.h"
#include "tests/e2e/shader_fixtures.h"
#include "tests/e2e/tovu_session.h"

namespace tovu::test {
namespace {

namespace fs = std::filesystem;

// The time limit of one exchange with the helper.
constexpr auto kDeadline = 10s;
// What a loaded machine adds to it before the program has looked again at
// its keys: the start of the device, the frame after the load.
constexpr auto kMargin = 6s;

struct HostileHelper {
    const char* name;
    const char* script;  // the body of the helper's /bin/sh script
    size_t mainFxBytes;  // padded with a comment to this size
    const char* line;    // what follows "main.fx(1,1): error X9000: "
    std::chrono::seconds answersWithin;
};

void PrintTo(const HostileHelper& helper, std::ostream* out) { *out << helper.name; }

// 300 KB does not fit in the socket's buffer: the program's write blocks
// until the helper reads it.
const HostileHelper kHostileHelpers[] = {
    {"Stopped", "kill -STOP $$", 300000,
     "the compile helper was stopped by a signal and did not answer within 10 s; tovu ended it", kDeadline + kMargin},
    {"SilentNeverReading", "exec sleep 100000", 2000,
     "the compile helper did not read the compile request within 10 s; tovu ended it", kDeadline + kMargin},
    {"StalledInsideAnAnswer", "cat >/dev/null & printf xy; exec sleep 100000", 2000,
     "the compile helper sent 2 bytes of an answer and then nothing within 10 s; tovu ended it", kDeadline + kMargin},
    {"AFrameHeaderAndThenSilence",
     "cat >/dev/null & printf '\\004\\000\\000\\000\\020\\000\\000\\000'; exec sleep 100000", 2000,
     "the compile helper sent 8 bytes of an answer and then nothing within 10 s; tovu ended it", kDeadline + kMargin},
    {"Garbage", "echo this is not the protocol; exec sleep 100000", 2000,
     "the compile helper answered with something that is not a compile answer; tovu ended it", kMargin},
    {"ExitZero", "exit 0", 2000, "the compile helper ended (exit status 0) without answering", kMargin},
};

std::string paddedShaders(size_t bytes) {
    std::string text = gradientShaders() + "// ";
    if (text.size() + 1 < bytes) text += std::string(bytes - text.size() - 1, 'x');
    return text + "\n";
}

// bin/tovu and bin/tovu-compile beside a libexec/tovu/tovu-compile-worker
// that runs the given script.
class BuildWithHelper {
public:
    explicit BuildWithHelper(const std::string& script) {
        fs::create_directories(root_.pathOf("bin"));
        fs::create_directories(root_.pathOf("libexec/tovu"));
        for (const char* program : {tovuBinary(), TOVU_COMPILE_BINARY})
            fs::copy_file(program, root_.pathOf("bin/") + fs::path(program).filename().string());
        std::string helper = root_.pathOf("libexec/tovu/tovu-compile-worker");
        std::ofstream(helper) << "#!/bin/sh\n" << script << "\n";
        chmod(helper.c_str(), 0755);
    }
    std::string tovu() const { return root_.pathOf("bin/tovu"); }
    std::string tovuCompile() const { return root_.pathOf("bin/tovu-compile"); }

private:
    TemporaryDirectory root_;
};

class WithAHostileHelper : public ::testing::TestWithParam<HostileHelper> {};

TEST_P(WithAHostileHelper, TovuSaysWhoDidNotAnswerInTimeAndEndsOnEscape) {
    const HostileHelper& helper = GetParam();
    BuildWithHelper build(helper.script);
    TovuSession tovu(paddedShaders(helper.mainFxBytes), ShellStart{"", "", build.tovu()});
    ASSERT_TRUE(tovu.waitForWindow()) << tovu.report(helper.name);
    auto shown = std::chrono::steady_clock::now();
    ASSERT_TRUE(
        tovu.waitForConsole([](const std::string& t) { return !nonEmptyLines(t).empty(); }, helper.answersWithin + 20s))
        << tovu.report(helper.name);
    auto answered = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - shown);
    EXPECT_LE(answered, helper.answersWithin) << tovu.report(helper.name);
    tovu.desktop().focus(tovu.window());
    tovu.desktop().tapKey("Escape");
    std::optional<ExitStatus> status = tovu.waitForExit();
    ASSERT_TRUE(status) << "still running after Escape\n" << tovu.report(helper.name);
    EXPECT_TRUE(status->exited && status->code == 0) << status->code << "\n" << tovu.report(helper.name);
    EXPECT_EQ(nonEmptyLines(tovu.console()),
              std::vector<std::string>{std::string("Error : main.fx(1,1): error X9000: ") + helper.line});
}

TEST_P(WithAHostileHelper, TovuCompileSaysWhoDidNotAnswerAndExitsOneInTime) {
    const HostileHelper& helper = GetParam();
    BuildWithHelper build(helper.script);
    TemporaryDirectory directory;
    directory.writeFile("main.fx", paddedShaders(helper.mainFxBytes));
    ProcessOptions options;
    options.program = build.tovuCompile();
    options.arguments = {"main.fx", "ps_main", "ps_3_0"};
    options.workingDirectory = directory.path();
    auto started = std::chrono::steady_clock::now();
    ProcessRunner compile(options);
    std::optional<ExitStatus> status = compile.waitForExit(helper.answersWithin + 20s);
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    ASSERT_TRUE(status) << "still running after " << took.count() << " ms\n" << compile.standardError();
    EXPECT_LE(took, helper.answersWithin) << compile.standardError();
    EXPECT_TRUE(status->exited && status->code == 1) << status->code;
    EXPECT_EQ(nonEmptyLines(compile.standardError()),
              std::vector<std::string>{std::string("main.fx(1,1): error X9000: ") + helper.line});
}

INSTANTIATE_TEST_SUITE_P(CompileHelper, WithAHostileHelper, ::testing::ValuesIn(kHostileHelpers),
                         [](const ::testing::TestParamInfo<HostileHelper>& info) {
                             return std::string(info.param.name);
                         });

// Escape or the close button while the load waits on a helper that will
// not answer: the compile is cut short (its helper killed) and tovu ends,
// instead of waiting out the helper's time limit, whose line would come
// first.
TEST(CompileHelper, EscapeOrCloseWhileItDoesNotAnswerEndsTovuAtOnce) {
    const struct {
        const char* name;
        const char* script;
        size_t mainFxBytes;
        bool byEscape;  // else the close button
    } cases[] = {
        {"Escape, the helper silent", "exec sleep 100000", 2000, true},
        {"close, the helper stopped", "kill -STOP $$", 300000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BuildWithHelper build(c.script);
        TovuSession tovu(paddedShaders(c.mainFxBytes), ShellStart{"", "", build.tovu()});
        ASSERT_TRUE(tovu.waitForWindow()) << tovu.report(c.name);
        auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (childrenOf(tovu.process().pid()).empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        ASSERT_FALSE(childrenOf(tovu.process().pid()).empty()) << tovu.report(c.name);
        if (c.byEscape) {
            tovu.desktop().focus(tovu.window());
            tovu.desktop().tapKey("Escape");
        } else {
            tovu.desktop().requestClose(tovu.window());
        }
        std::optional<ExitStatus> status = tovu.waitForExit();
        ASSERT_TRUE(status) << tovu.report(c.name);
        EXPECT_TRUE(status->exited && status->code == 0) << status->code << "\n" << tovu.report(c.name);
        EXPECT_EQ(nonEmptyLines(tovu.console()),
                  std::vector<std::string>{"Error : main.fx(1,1): error X9000: the compile was cut short: tovu is "
                                           "ending"});
    }
}

// The parent-death signal is asked for before the helper's exec, so a
// helper that never asks for it itself ends with tovu all the same.
TEST(CompileHelper, OneThatIsNotOursEndsWhenTovuIsKilled) {
    BuildWithHelper build("exec sleep 100000");
    TovuSession tovu(gradientShaders(), ShellStart{"", "", build.tovu()});
    ASSERT_TRUE(tovu.waitForWindow()) << tovu.report("foreign-helper");
    std::vector<pid_t> children;
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while ((children = childrenOf(tovu.process().pid())).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    ASSERT_EQ(children.size(), 1u) << tovu.report("foreign-helper");
    tovu.process().kill();
    for (int i = 0; i < 250 && processState(children[0]) != 0 && !isZombie(children[0]); ++i)
        std::this_thread::sleep_for(20ms);
    char state = processState(children[0]);
    EXPECT_TRUE(state == 0 || state == 'Z') << "the helper is still running (state " << state << ")";
}

}  // namespace
}  // namespace tovu::test
