// The platform failing under the program: the X server going away while it
// runs, an X server or driver that cannot give the OpenGL it needs, and a
// shader that compiles but that the GL driver refuses to link. The first two
// start an X server of their own, since they kill it or start it crippled.
#include <gtest/gtest.h>

#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/shader_fixtures.h"
#include "tests/e2e/stalling_x_proxy.h"
#include "tests/e2e/tovu_session.h"
#include "tests/support/private_x_server.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/x_client.h"
#include "tests/support/x_wait.h"

// After the rest: Xlib's macros (None, Status) would meet their names.
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/keysym.h>

namespace tovu::test {
namespace {

// What a terminal would show that is not text: control characters other
// than the line ends, escape sequences among them.
bool onlyTextAndLineEnds(const std::string& output) {
    for (unsigned char c : output)
        if ((c < 0x20 && c != '\n' && c != '\r') || c == 0x7F) return false;
    return true;
}

// tovu in a fresh directory that holds the gradient set, on the given display
// and with the variable set for it alone.
std::unique_ptr<ProcessRunner> startTovu(const TemporaryDirectory& directory, const std::string& display,
                                         const char* variable = nullptr, const char* value = nullptr) {
    directory.writeFile("main.fx", gradientShaders());
    ScopedEnvironment environment;
    environment.set("DISPLAY", display);
    if (variable) environment.set(variable, value);
    ProcessOptions options;
    options.program = tovuBinary();
    options.workingDirectory = directory.path();
    return std::make_unique<ProcessRunner>(options);
}

// tovu as startTovu starts it, on an X server of its own started with
// serverArguments; no tovu when the server did not start.
struct TovuOnItsOwnServer {
    PrivateXServer server;
    TemporaryDirectory directory;
    std::unique_ptr<ProcessRunner> tovu;

    explicit TovuOnItsOwnServer(const std::vector<std::string>& serverArguments = {}, const char* variable = nullptr,
                                const char* value = nullptr)
        : server(serverArguments) {
        if (!server.display().empty()) tovu = startTovu(directory, server.display(), variable, value);
    }
};

bool waitForFirstLoad(ProcessRunner& tovu) {
    return tovu.waitForOutput([](const std::string& t) { return countLines(t, "Load Shader.") >= 1; }, kPatience);
}

struct ServerLoss {
    const char* name;
    // Done to the running program just before its server is killed.
    void (*before)(XClient&);
};

void PrintTo(const ServerLoss& loss, std::ostream* out) { *out << loss.name; }

class XServerGoesAway : public ::testing::TestWithParam<ServerLoss> {};

TEST_P(XServerGoesAway, AndTheProgramEndsSayingSoWithNothingStrayOnItsConsole) {
    TovuOnItsOwnServer run;
    ASSERT_TRUE(run.tovu) << "Xvfb did not start";
    ProcessRunner& tovu = *run.tovu;
    ASSERT_TRUE(waitForFirstLoad(tovu)) << tovu.standardError();
    {
        ScopedEnvironment environment;
        environment.set("DISPLAY", run.server.display());
        XClient desktop;
        GetParam().before(desktop);
    }
    run.server.kill();

    std::optional<ExitStatus> status = tovu.waitForExit(10s);
    ASSERT_TRUE(status) << "still running 10 s after its X server went away\n" << tovu.standardError();
    EXPECT_TRUE(status->exited) << "ended by signal " << status->code << "\n" << tovu.standardError();
    EXPECT_EQ(status->code, 0);
    EXPECT_NE(tovu.standardError().find("X display lost"), std::string::npos) << tovu.standardError();
    std::string console = tovu.standardOutput();
    EXPECT_TRUE(onlyTextAndLineEnds(console)) << console;
    std::vector<std::string> lines = nonEmptyLines(console);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "Load Shader.");
    for (const std::string& line : lines) EXPECT_EQ(line, "Load Shader.") << console;
}

INSTANTIATE_TEST_SUITE_P(Tovu, XServerGoesAway,
                         ::testing::Values(ServerLoss{"WhileFramesRun",
                                                      [](XClient&) { std::this_thread::sleep_for(300ms); }},
                                           // The reload is still compiling or filling when the server goes.
                                           ServerLoss{"DuringAReload", [](XClient& desktop) { desktop.tapKey("F5"); }}),
                         [](const ::testing::TestParamInfo<ServerLoss>& info) { return std::string(info.param.name); });

const char kServerStoppedLine[] =
    "tovu: a frame has taken more than 2 s; the X server is not taking it (is the server stopped?). Ctrl+C ends tovu.";

// A stopped X server holds the frame in its swap, after the draws: the line
// blames the server, not the last shader drawn (as it did).
TEST(XServerStopped, TheSlowFrameLineNamesTheServer) {
    TovuOnItsOwnServer run;
    ASSERT_TRUE(run.tovu) << "Xvfb did not start";
    ProcessRunner& tovu = *run.tovu;
    ASSERT_TRUE(waitForFirstLoad(tovu)) << tovu.standardError();
    std::this_thread::sleep_for(300ms);  // frames running
    run.server.suspend();
    auto deadline = std::chrono::steady_clock::now() + 15s;
    while (tovu.standardError().find("a frame has taken") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    run.server.resume();
    EXPECT_EQ(nonEmptyLines(tovu.standardError()), std::vector<std::string>{kServerStoppedLine});
}

// The server stopped inside one of tovu's calls to it, by a display in front
// of it that stops at the call's request (a stop by signal lands wherever
// tovu happens to be, inside the message pump only now and then). The pump
// asks the screen saver's state a few times a second without waiting for
// the answer: the next frame meets the stopped server in its swap. It reads
// a keyboard mapping that another client changed again with a round trip:
// stopped there, outside any frame (before the first, when the change comes
// right after the first load), the watch between frames finds the program
// waiting on the server. Either way the server is named, and tovu goes on
// once the server does.
struct StopInsideACall {
    const char* name;
    const char* extension;  // of the request, or null for the core protocol's
    int request;            // its opcode, in the extension or the core
    void (*provoke)(Display*);
};

void PrintTo(const StopInsideACall& stop, std::ostream* out) { *out << stop.name; }

void changeTheKeyboardMapping(Display* display) {
    int first = 0, last = 0;
    XDisplayKeycodes(display, &first, &last);
    KeySym keysym = XK_F24;
    XChangeKeyboardMapping(display, last, 1, &keysym, 1);
    XSync(display, False);
}

class XServerStoppedInsideACall : public ::testing::TestWithParam<StopInsideACall> {};

TEST_P(XServerStoppedInsideACall, IsSaidAndTovuGoesOnWhenTheServerDoes) {
    const StopInsideACall& stop = GetParam();
    PrivateXServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    StallingXProxy proxy(server.display());
    ASSERT_FALSE(proxy.display().empty()) << "no display number for the proxy";
    TemporaryDirectory directory;
    std::unique_ptr<ProcessRunner> tovu = startTovu(directory, proxy.display());
    ASSERT_TRUE(waitForFirstLoad(*tovu)) << tovu->standardError();
    ScopedEnvironment environment;
    environment.set("DISPLAY", server.display());
    XClient desktop;
    int major = stop.request;
    int minor = -1;
    if (stop.extension) {
        int event = 0, error = 0;
        ASSERT_TRUE(XQueryExtension(desktop.display(), stop.extension, &major, &event, &error)) << stop.extension;
        minor = stop.request;
    }
    proxy.stopAt(uint8_t(major), minor);
    if (stop.provoke) stop.provoke(desktop.display());
    ASSERT_TRUE(proxy.waitUntilStopped(kPatience)) << "tovu sent no such request\n" << tovu->standardError();
    auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (tovu->standardError().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
    bool said = !tovu->standardError().empty();
    proxy.resume();
    EXPECT_TRUE(said) << "nothing said while the server was stopped";
    EXPECT_EQ(nonEmptyLines(tovu->standardError()), std::vector<std::string>{kServerStoppedLine});
    desktop.requestClose(desktop.waitForWindow("tovu", kPatience));
    std::optional<ExitStatus> status = tovu->waitForExit(kPatience);
    ASSERT_TRUE(status) << "still running after the server went on\n" << tovu->standardError();
    EXPECT_TRUE(status->exited && status->code == 0) << status->code << "\n" << tovu->standardError();
}

INSTANTIATE_TEST_SUITE_P(
    Tovu, XServerStoppedInsideACall,
    ::testing::Values(StopInsideACall{"AtTheScreenSaversQuestion", nullptr, X_GetScreenSaver, nullptr},
                      StopInsideACall{"AtTheKeyboardMappingsReadingAgain", "XKEYBOARD", -1, changeTheKeyboardMapping}),
    [](const ::testing::TestParamInfo<StopInsideACall>& info) { return std::string(info.param.name); });

// The server killed at points of the start-up: before the window, during
// the question for GLX, during the device's first GLX calls, during the
// first load. Whatever it was doing, the program ends by itself with one of
// its lines, never by a signal (Mesa's GLX faults on a dead connection).
TEST(StartUp, TheXServerGoingAwayAtAnyPointEndsTheProgramByItself) {
    const std::vector<std::string> endings = {"X display lost: the window is gone", "ERROR : Can't Create Window",
                                              "ERROR : Direct3DCreate9", "ERROR : CreateDevice"};
    for (int delayMs : {0, 15, 30, 45, 60, 75, 90, 110, 140, 200, 300}) {
        SCOPED_TRACE("server killed " + std::to_string(delayMs) + " ms after the start");
        TovuOnItsOwnServer run;
        ASSERT_TRUE(run.tovu) << "Xvfb did not start";
        const std::unique_ptr<ProcessRunner>& running = run.tovu;
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        run.server.kill();
        std::optional<ExitStatus> status = running->waitForExit(10s);
        ASSERT_TRUE(status) << "still running 10 s after its X server went away\n" << running->standardError();
        EXPECT_TRUE(status->exited) << "ended by signal " << status->code << "\n" << running->standardError();
        EXPECT_TRUE(status->code == 0 || status->code == 1) << status->code;
        std::vector<std::string> errors = nonEmptyLines(running->standardError());
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(std::find(endings.begin(), endings.end(), errors.back()), endings.end()) << running->standardError();
        EXPECT_TRUE(onlyTextAndLineEnds(running->standardOutput())) << running->standardOutput();
    }
}

struct MissingOpenGl {
    const char* name;
    std::vector<std::string> serverArguments;
    const char* variable;  // set for the program, or null
    const char* value;
    const char* lastErrorLine;
};

void PrintTo(const MissingOpenGl& missing, std::ostream* out) { *out << missing.name; }

class NoUsableOpenGl : public ::testing::TestWithParam<MissingOpenGl> {};

TEST_P(NoUsableOpenGl, EndsTheProgramWithItsLineAndExitCodeOne) {
    const MissingOpenGl& missing = GetParam();
    TovuOnItsOwnServer run(missing.serverArguments, missing.variable, missing.value);
    ASSERT_TRUE(run.tovu) << "Xvfb did not start";
    ProcessRunner& tovu = *run.tovu;

    std::optional<ExitStatus> status = tovu.waitForExit(kPatience);
    ASSERT_TRUE(status) << "still running\n" << tovu.standardError();
    EXPECT_TRUE(status->exited) << "ended by signal " << status->code;
    EXPECT_EQ(status->code, 1);
    std::vector<std::string> errors = nonEmptyLines(tovu.standardError());
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), missing.lastErrorLine) << tovu.standardError();
    EXPECT_EQ(tovu.standardOutput(), "") << "nothing is loaded without a device";
}

INSTANTIATE_TEST_SUITE_P(
    Tovu, NoUsableOpenGl,
    ::testing::Values(
        // No GLX at all: there is no OpenGL to be had, so no Direct3D object.
        MissingOpenGl{"ServerWithoutGlx", {"-extension", "GLX"}, nullptr, nullptr, "ERROR : Direct3DCreate9"},
        // GLX is there, but the driver offers no 3.3 core context: the
        // Direct3D object exists and the device cannot be made.
        MissingOpenGl{"DriverBelowGl33", {}, "MESA_GL_VERSION_OVERRIDE", "3.1", "ERROR : CreateDevice"}),
    [](const ::testing::TestParamInfo<MissingOpenGl>& info) { return std::string(info.param.name); });

// Under an address-space limit that leaves room for the driver's libraries
// but not for its first context and draw, llvmpipe faults inside Mesa; the
// test process that tries the driver first takes the fault instead. The
// driver's needs grow with its rasteriser threads (one a core): their count
// is fixed, so that the limit means the same on every machine.
TEST(StartUp, ADriverThatCannotStartUnderAMemoryLimitIsTheCreateDeviceLine) {
#ifdef TOVU_SANITIZE
    GTEST_SKIP() << "AddressSanitizer cannot start under an address-space limit (its shadow memory)";
#endif
    TovuSession tovu(gradientShaders(), ShellStart{"ulimit -v 262144; export LP_NUM_THREADS=2", "", ""});
    std::optional<ExitStatus> status = tovu.waitForExit(kPatience);
    ASSERT_TRUE(status) << "still running\n" << tovu.report("memory-limit");
    EXPECT_TRUE(status->exited) << "ended by signal " << status->code << "\n" << tovu.report("memory-limit");
    EXPECT_EQ(status->code, 1);
    std::vector<std::string> errors = nonEmptyLines(tovu.process().standardError());
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), "ERROR : CreateDevice") << tovu.report("memory-limit");
    EXPECT_EQ(tovu.console(), "");
}

// An unprivileged user of the test's own, for a limit that root is not held
// to (RLIMIT_NPROC); removed again with the test. Named after the test's
// process, since runs of the test at once (other build trees on the same
// machine) must never share one: each ends the processes of its user. Run
// as another user already, the test is that user.
class UnprivilegedUser {
public:
    explicit UnprivilegedUser(const std::string& prefix) : name_(prefix + std::to_string(getpid())) {
        if (geteuid() != 0) return;
        removeUsersOfEndedRuns(prefix);
        made_ = !getpwnam(name_.c_str());
        if (made_)
            runToEnd("/usr/sbin/useradd", {"--system", "--no-create-home", "--shell", "/usr/sbin/nologin", name_});
        if (const passwd* entry = getpwnam(name_.c_str())) uid_ = entry->pw_uid, gid_ = entry->pw_gid, other_ = true;
    }
    ~UnprivilegedUser() {
        endItsProcesses();
        if (made_) runToEnd("/usr/sbin/userdel", {name_});
    }
    // What a run of the test left running as the user counts against its
    // process limit in the next, and keeps userdel from removing it.
    void endItsProcesses() const {
        if (!other_) return;
        for (int round = 0; round < 100; ++round) {
            bool found = false;
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
                std::string name = entry.path().filename().string();
                struct stat owner;
                if (name.find_first_not_of("0123456789") != std::string::npos ||
                    stat(entry.path().c_str(), &owner) != 0 || owner.st_uid != uid_)
                    continue;
                found = true;
                ::kill(pid_t(std::stol(name)), SIGKILL);
            }
            if (!found) return;
            std::this_thread::sleep_for(20ms);
        }
    }
    bool ready() const { return geteuid() != 0 || other_; }
    bool fresh() const { return other_; }  // none of its processes run yet

    // `bash -c SHELL_LINE PROGRAM` as the user, in the directory.
    ProcessOptions start(const std::string& line, const std::string& program, const std::string& directory) const {
        ProcessOptions options;
        options.workingDirectory = directory;
        options.program = "/bin/bash";
        options.arguments = {"-c", line, program};
        if (other_) {
            options.arguments.insert(options.arguments.begin(),
                                     {"--reuid=" + std::to_string(uid_), "--regid=" + std::to_string(gid_),
                                      "--clear-groups", "--", "/bin/bash"});
            options.program = "/usr/bin/setpriv";
        }
        return options;
    }
    // A path the user may read (and run): a copy of what the test's own
    // folders may hide from it, in a folder handed to it.
    void hand(const std::string& path) const {
        if (other_ && chown(path.c_str(), uid_, gid_) != 0) ADD_FAILURE() << "cannot hand " << path;
    }

private:
    // Users left by runs that were killed before they could remove them.
    static void removeUsersOfEndedRuns(const std::string& prefix) {
        std::vector<std::string> left;
        setpwent();
        while (const passwd* entry = getpwent()) {
            std::string name = entry->pw_name;
            if (name.rfind(prefix, 0) != 0) continue;
            pid_t run = pid_t(std::atol(name.c_str() + prefix.size()));
            if (run > 0 && ::kill(run, 0) != 0 && errno == ESRCH) left.push_back(name);
        }
        endpwent();
        for (const std::string& name : left) runToEnd("/usr/sbin/userdel", {name});
    }
    static void runToEnd(const std::string& program, const std::vector<std::string>& arguments) {
        ProcessOptions options;
        options.program = program;
        options.arguments = arguments;
        ProcessRunner(options).waitForExit(kPatience);
    }

    std::string name_;
    bool made_ = false, other_ = false;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
};

// With three processes and threads allowed, llvmpipe's test process starts
// one of its rasteriser threads and waits for the others for ever. The
// check is given a time limit, then the device cannot be created.
TEST(StartUp, ADriverTestThatNeverEndsUnderAProcessLimitIsTheCreateDeviceLineInTime) {
    UnprivilegedUser user("tovu-nproc-");
    ASSERT_TRUE(user.ready()) << "running as root, and no unprivileged user could be made";
    user.endItsProcesses();
    TemporaryDirectory copies, directory;
    std::filesystem::copy_file(tovuBinary(), copies.pathOf("tovu"));
    for (const std::string& path : {copies.path(), copies.pathOf("tovu"), directory.path()}) user.hand(path);
    directory.writeFile("main.fx", gradientShaders());
    ProcessOptions options = user.start("ulimit -u 3; exec \"$0\"", copies.pathOf("tovu"), directory.path());
    // Rasteriser threads one a core unless told: as many on every machine.
    options.environment = {{"LP_NUM_THREADS", "4"}};
    auto started = std::chrono::steady_clock::now();
    ProcessRunner tovu(options);
    std::optional<ExitStatus> status = tovu.waitForExit(40s);
    auto took = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
    ASSERT_TRUE(status) << "still running after 40 s\n" << tovu.standardError();
    EXPECT_LE(took.count(), 20) << tovu.standardError();
    EXPECT_TRUE(status->exited && status->code == 1) << status->code << "\n" << tovu.standardError();
    std::vector<std::string> errors = nonEmptyLines(tovu.standardError());
    ASSERT_GE(errors.size(), 2u) << tovu.standardError();
    EXPECT_EQ(errors.back(), "ERROR : CreateDevice");
    // The user of the test's own runs nothing else, so the check itself starts.
    if (user.fresh())
        EXPECT_EQ(errors[errors.size() - 2],
                  "CreateDevice: the GL driver did not start in a test process: it did not finish within 10 s and was "
                  "stopped (the user may run only 3 processes and threads, ulimit -u: the driver's threads may not "
                  "have started)");
    else EXPECT_EQ(errors[errors.size() - 2].rfind("CreateDevice: ", 0), 0u) << errors[errors.size() - 2];
    EXPECT_EQ(tovu.standardOutput(), "");
}

// Whether this process may raise a hard limit it lowered (root with
// CAP_SYS_RESOURCE), asked in a child that only makes system calls.
bool mayRaiseAHardStackLimit() {
    pid_t child = fork();
    if (child == 0) {
        rlimit low = {64 << 10, 64 << 10}, high = {8 << 20, 8 << 20};
        _exit(setrlimit(RLIMIT_STACK, &low) == 0 && setrlimit(RLIMIT_STACK, &high) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A stack of 64 KB: the GL driver faulted on it, and tovu ended by SIGSEGV
// with no line. Where the limit may be raised, tovu raises it and starts
// again; where it may not, it says so and exits 1.
TEST(StartUp, AStackLimitTooSmallForTheDriverIsRaisedOrSaid) {
    const struct {
        const char* setup;
        bool raisable;
    } cases[] = {{"ulimit -S -s 64", true}, {"ulimit -s 64", mayRaiseAHardStackLimit()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setup);
        TovuSession tovu(gradientShaders(), ShellStart{c.setup, "", ""});
        if (c.raisable) {
            ASSERT_TRUE(tovu.waitForWindow()) << tovu.report("stack-limit");
            ASSERT_TRUE(tovu.waitForConsoleLines("Load Shader.", 1)) << tovu.report("stack-limit");
            tovu.desktop().requestClose(tovu.window());
        }
        std::optional<ExitStatus> status = tovu.waitForExit();
        ASSERT_TRUE(status) << tovu.report("stack-limit");
        EXPECT_TRUE(status->exited) << "ended by signal " << status->code << "\n" << tovu.report("stack-limit");
        EXPECT_EQ(status->code, c.raisable ? 0 : 1) << tovu.report("stack-limit");
        if (!c.raisable) {
            EXPECT_EQ(nonEmptyLines(tovu.process().standardError()),
                      std::vector<std::string>{std::string(tovuBinary()) +
                                               ": the stack size limit is 64 KB (ulimit -s), below the 4096 KB it "
                                               "needs"});
            EXPECT_EQ(tovu.console(), "");
        }
    }
}

// ldexp compiles, but GLSL 3.30 has no ldexp: on a driver held to GLSL 3.30
// (MESA_GLSL_VERSION_OVERRIDE) the translated shader is refused.
std::string shadersTheGlDriverRefuses() {
    return std::string(
               "float4 ps_main(float2 uv : TEXCOORD0) : COLOR { return ldexp(uv.x, 3); }\n"
               "float4 ps_main_f(float2 uv : TEXCOORD0) : COLOR { return uv.xyxy; }\n") +
           kPlainTextureShader;
}

TEST(GlDriver, AShaderItCannotLinkIsTheCreationFailureLineAndTheNextFileLoads) {
    TovuSession tovu(shadersTheGlDriverRefuses(), false, {{"MESA_GLSL_VERSION_OVERRIDE", "330"}});
    ASSERT_TRUE(tovu.waitForWindow()) << tovu.report("unlinkable");
    ASSERT_TRUE(tovu.waitForConsole([](const std::string& t) { return !nonEmptyLines(t).empty(); }))
        << tovu.report("unlinkable");
    // The creation failed after a clean compile: there is no compiler text,
    // so the line says what could not be created.
    EXPECT_EQ(nonEmptyLines(tovu.console()),
              std::vector<std::string>{"Error : could not create the pixel shader of ps_main"});

    tovu.directory().writeFile("main.fx", gradientShaders());
    XClient keys;
    keys.tapKey("F5");
    ASSERT_TRUE(tovu.waitForConsoleLines("Load Shader.", 1)) << tovu.report("unlinkable-mended");
    EXPECT_EQ(nonEmptyLines(tovu.console()).size(), 2u) << tovu.report("unlinkable-mended");
}

}  // namespace
}  // namespace tovu::test
