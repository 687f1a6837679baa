// The platform failing under the program: the X server going away while it
// runs, an X server or driver that cannot give the OpenGL it needs, and a
// shader that compiles but that the GL driver refuses to link. The first two
// start an X server of their own, since they kill it or start it crippled.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/shader_fixtures.h"
#include "tests/e2e/tovu_session.h"
#include "tests/support/private_x_server.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/x_client.h"
#include "tests/support/x_wait.h"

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

struct ServerLoss {
    const char* name;
    // Done to the running program just before its server is killed.
    void (*before)(XClient&);
};

void PrintTo(const ServerLoss& loss, std::ostream* out) { *out << loss.name; }

class XServerGoesAway : public ::testing::TestWithParam<ServerLoss> {};

TEST_P(XServerGoesAway, AndTheProgramEndsSayingSoWithNothingStrayOnItsConsole) {
    PrivateXServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    TemporaryDirectory directory;
    std::unique_ptr<ProcessRunner> running = startTovu(directory, server.display());
    ProcessRunner& tovu = *running;
    ASSERT_TRUE(tovu.waitForOutput([](const std::string& t) { return countLines(t, "Load Shader.") >= 1; }, kPatience))
        << tovu.standardError();
    {
        ScopedEnvironment environment;
        environment.set("DISPLAY", server.display());
        XClient desktop;
        GetParam().before(desktop);
    }
    server.kill();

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

// The server killed at points of the start-up: before the window, during
// the question for GLX, during the device's first GLX calls, during the
// first load. Whatever it was doing, the program ends by itself with one of
// its lines, never by a signal (Mesa's GLX faults on a dead connection).
TEST(StartUp, TheXServerGoingAwayAtAnyPointEndsTheProgramByItself) {
    const std::vector<std::string> endings = {"X display lost: the window is gone", "ERROR : Can't Create Window",
                                              "ERROR : Direct3DCreate9", "ERROR : CreateDevice"};
    for (int delayMs : {0, 15, 30, 45, 60, 75, 90, 110, 140, 200, 300}) {
        SCOPED_TRACE("server killed " + std::to_string(delayMs) + " ms after the start");
        PrivateXServer server;
        ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
        TemporaryDirectory directory;
        std::unique_ptr<ProcessRunner> running = startTovu(directory, server.display());
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        server.kill();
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
    PrivateXServer server(missing.serverArguments);
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    TemporaryDirectory directory;
    std::unique_ptr<ProcessRunner> running = startTovu(directory, server.display(), missing.variable, missing.value);
    ProcessRunner& tovu = *running;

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
