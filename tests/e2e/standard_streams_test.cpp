// tovu's standard streams as a careless shell or a stopped console leave
// them: closed at start by the shell's own redirections, a terminal stopped
// with Ctrl+S, a pipe that nobody reads. None may hold up the frames, the
// reloads or the close button, and no console line may turn up anywhere
// but on the console.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/picture_checks.h"
#include "tests/e2e/shader_fixtures.h"
#include "tests/e2e/tovu_session.h"
#include "tests/support/private_x_server.h"
#include "tests/support/scoped_environment.h"

namespace tovu::test {
namespace {

Rgb centreOf(const Screenshot& shot) { return shot.at(kWidth / 2, kHeight / 2); }

auto showsColour(const Rgb& colour) {
    return [colour](const Screenshot& shot) { return hasClientSize(shot) && near(centreOf(shot), colour, 1); };
}

// Each load shows its colour, so that a reload that silently did not
// happen is a picture that did not change.
struct Colour {
    double r, g, b;
    Rgb pixel() const { return {toByte(r), toByte(g), toByte(b)}; }
};
const Colour kReloadColours[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}};

struct ClosedAtStart {
    const char* name;
    const char* redirections;
    std::vector<std::string> serverArguments;
};

void PrintTo(const ClosedAtStart& closed, std::ostream* out) { *out << closed.name; }

class StandardStreamClosedAtStart : public ::testing::TestWithParam<ClosedAtStart> {};

TEST_P(StandardStreamClosedAtStart, EveryReloadShowsAndTheCloseButtonEndsTheProgram) {
    PrivateXServer server(GetParam().serverArguments);
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    ScopedEnvironment environment;
    environment.set("DISPLAY", server.display());
    const Colour& first = kReloadColours[0];
    TovuSession tovu(flatShaders(first.r, first.g, first.b), ShellStart{"", GetParam().redirections, ""});
    ASSERT_TRUE(tovu.waitForWindow()) << tovu.report("closed-stream");
    ASSERT_TRUE(tovu.waitForPicture(showsColour(first.pixel()))) << tovu.report("closed-stream");
    for (const Colour& next : kReloadColours) {
        tovu.directory().writeFile("main.fx", flatShaders(next.r, next.g, next.b));
        tovu.desktop().tapKey("F5");
        ASSERT_TRUE(tovu.waitForPicture(showsColour(next.pixel()))) << tovu.report("closed-stream-reload");
    }
    tovu.desktop().requestClose(tovu.window());
    std::optional<ExitStatus> status = tovu.waitForExit(10s);
    ASSERT_TRUE(status) << "still running 10 s after the close button\n" << tovu.report("closed-stream-close");
    EXPECT_TRUE(status->exited && status->code == 0) << status->code;
}

INSTANTIATE_TEST_SUITE_P(
    Tovu, StandardStreamClosedAtStart,
    ::testing::Values(
        // The X connection would take descriptor 1.
        ClosedAtStart{"Output", ">&-", {}},
        // The compile helper's socket would take descriptor 1 (the X
        // connection takes 0).
        ClosedAtStart{"InputAndOutput", "<&- >&-", {}},
        // The connection would take 2, and the notice of the missing
        // extension would go into it.
        ClosedAtStart{"ErrorOnAServerWithoutTheScreenSaverExtension", "2>&-", {"-extension", "MIT-SCREEN-SAVER"}},
        ClosedAtStart{"AllThree", "<&- >&- 2>&-", {}}),
    [](const ::testing::TestParamInfo<ClosedAtStart>& info) { return std::string(info.param.name); });

// A pseudo-terminal of the test's own with output flow control on, as a
// terminal emulator has it: Ctrl+S typed into it stops its output, and every
// write to it blocks until Ctrl+Q.
class FlowControlledTerminal {
public:
    FlowControlledTerminal() {
        termios modes{};
        cfmakeraw(&modes);
        modes.c_iflag |= IXON;
        modes.c_cc[VSTOP] = kStop;
        modes.c_cc[VSTART] = kStart;
        char name[256] = "";
        if (openpty(&master_, &slave_, name, &modes, nullptr) != 0) throw std::runtime_error("openpty failed");
        slaveName_ = name;
    }
    ~FlowControlledTerminal() {
        close(master_);
        close(slave_);
    }
    const std::string& slaveName() const { return slaveName_; }

    void type(char c) {
        ssize_t written = write(master_, &c, 1);
        (void)written;
    }
    void stop() { type(kStop); }
    void start() { type(kStart); }

    // Reads what the program wrote until the predicate holds for all of it.
    bool waitFor(const std::function<bool(const std::string&)>& predicate, std::chrono::milliseconds timeout) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!predicate(output_)) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd readable{master_, POLLIN, 0};
            if (poll(&readable, 1, int(left.count())) <= 0) continue;
            char buffer[65536];
            ssize_t got = read(master_, buffer, sizeof buffer);
            if (got > 0) output_.append(buffer, size_t(got));
        }
        return true;
    }
    // Whatever arrives within the time, without waiting for anything.
    const std::string& collect(std::chrono::milliseconds time) {
        waitFor([](const std::string&) { return false; }, time);
        return output_;
    }
    const std::string& output() const { return output_; }

private:
    static constexpr char kStop = 0x13;   // Ctrl+S
    static constexpr char kStart = 0x11;  // Ctrl+Q
    int master_ = -1;
    int slave_ = -1;
    std::string slaveName_;
    std::string output_;
};

// A console line about as long as the compiler's messages get (about 1 KB),
// on every load: the console fills quickly while F5 is held.
std::string shadersWithALongError() { return "#error " + std::string(1000, 'x') + "\n" + gradientShaders(); }

const std::regex kDroppedNote("tovu: [0-9]+ console lines? (was|were) dropped while the console was not reading");

bool hasDroppedNote(const std::string& output) {
    for (const std::string& line : nonEmptyLines(output))
        if (std::regex_match(line, kDroppedNote)) return true;
    return false;
}

// Taps of F5, faster than the reloads, for a while: a reload in about every
// frame, each with its console line.
void tapF5For(TovuSession& tovu, std::chrono::milliseconds duration) {
    for (auto end = std::chrono::steady_clock::now() + duration; std::chrono::steady_clock::now() < end;) {
        tovu.desktop().tapKey("F5");
        std::this_thread::sleep_for(20ms);
    }
}

// The frames go on while nothing reaches the console: c0 keeps moving the
// picture.
bool picturesKeepChanging(TovuSession& tovu) {
    if (!tovu.waitForPicture(hasClientSize)) return false;
    Rgb before = centreOf(tovu.lastShot());
    return tovu.waitForPicture(
        [&](const Screenshot& shot) { return hasClientSize(shot) && !near(centreOf(shot), before, 2); });
}

TEST(StoppedConsole, CtrlSInTheTerminalHoldsUpNoFrameAndLinesDroppedMeanwhileAreCounted) {
    FlowControlledTerminal terminal;
    TovuSession tovu(clockShaders(), ShellStart{"", ">" + terminal.slaveName(), ""});
    ASSERT_TRUE(tovu.waitForWindow()) << tovu.report("ctrl-s");
    ASSERT_TRUE(terminal.waitFor([](const std::string& t) { return countLines(t, "Load Shader.") == 1; }, kPatience))
        << terminal.output() << tovu.report("ctrl-s");

    terminal.stop();
    tovu.desktop().tapKey("F5");  // its line is printed while the terminal is stopped
    EXPECT_TRUE(picturesKeepChanging(tovu)) << "frozen after a line to a stopped terminal\n" << tovu.report("ctrl-s");

    // Lines printed while the console is stopped wait for it, up to a bound;
    // it takes a few seconds of reloads to pass it, more on a busy machine.
    tovu.directory().writeFile("main.fx", shadersWithALongError());
    bool dropped = false;
    for (std::chrono::milliseconds taps = 1s; !dropped && taps <= 16s; taps *= 2) {
        tapF5For(tovu, taps);
        std::this_thread::sleep_for(200ms);
        terminal.start();
        dropped = terminal.waitFor(hasDroppedNote, 5s);
        if (!dropped) terminal.stop();
    }
    ASSERT_TRUE(dropped) << terminal.collect(1s).substr(0, 2000);
    terminal.collect(1s);

    // Whole lines in the order printed: the two loads, then the reloads'
    // errors, with the note where lines are missing.
    std::vector<std::string> lines = nonEmptyLines(terminal.output());
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Load Shader.");
    EXPECT_EQ(lines[1], "Load Shader.");
    const std::string error = lines[2];
    EXPECT_EQ(error.rfind("Error : main.fx(1,", 0), 0u) << error.substr(0, 200);
    for (size_t i = 2; i < lines.size(); ++i)
        EXPECT_TRUE(lines[i] == error || std::regex_match(lines[i], kDroppedNote))
            << i << ": " << lines[i].substr(0, 200);

    tovu.desktop().requestClose(tovu.window());
    std::optional<ExitStatus> status = tovu.waitForExit(10s);
    ASSERT_TRUE(status) << tovu.report("ctrl-s-close");
    EXPECT_TRUE(status->exited && status->code == 0) << status->code;
}

TEST(StoppedConsole, APipeNobodyReadsHoldsUpNeitherTheReloadsNorTheClose) {
    TemporaryDirectory pipeDirectory;
    std::string fifo = pipeDirectory.pathOf("console");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    TovuSession tovu(shadersWithALongError(), ShellStart{"", ">" + fifo, ""});
    ASSERT_TRUE(tovu.waitForWindow()) << tovu.report("unread-pipe");

    // Reloads, each with its error, until the pipe takes no more: most of
    // its 64 KB held and nothing more for a while.
    int queued = 0, before = -1;
    for (auto deadline = std::chrono::steady_clock::now() + kPatience;
         !(queued > 40000 && queued == before) && std::chrono::steady_clock::now() < deadline;) {
        before = queued;
        tapF5For(tovu, 500ms);
        ioctl(reader, FIONREAD, &queued);
    }
    EXPECT_GT(queued, 40000) << "the pipe never filled";
    // Now every line waits or is dropped; the reloads go on all the same.
    tovu.directory().writeFile("main.fx", gradientShaders());
    bool reloaded = false;
    for (auto deadline = std::chrono::steady_clock::now() + kPatience;
         !reloaded && std::chrono::steady_clock::now() < deadline;) {
        tapF5For(tovu, 100ms);
        reloaded = tovu.waitForPicture([](const Screenshot& s) { return showsEverywhere(s, gradientPixel); }, 0ms);
    }
    EXPECT_TRUE(reloaded) << tovu.report("unread-pipe-reload");

    tovu.desktop().requestClose(tovu.window());
    std::optional<ExitStatus> status = tovu.waitForExit(10s);
    ASSERT_TRUE(status) << "still running 10 s after the close button\n" << tovu.report("unread-pipe-close");
    EXPECT_TRUE(status->exited && status->code == 0) << status->code;

    // What did reach the pipe is whole lines.
    std::string text;
    char buffer[65536];
    for (ssize_t got; (got = read(reader, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(got));
    close(reader);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    for (const std::string& line : nonEmptyLines(text))
        EXPECT_TRUE(line.rfind("Error : main.fx(1,", 0) == 0 || line == "Load Shader.") << line.substr(0, 200);
}

}  // namespace
}  // namespace tovu::test
