// A frame that takes seconds, as the window manager and the user in the
// terminal see it: the window advertises what a window manager needs to
// tell a hung program and offer to end it, the pings go unanswered while
// the frame is stuck, standard error says which draw is still running, and
// Ctrl+C ends the program.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/shader_fixtures.h"
#include "tests/e2e/tovu_session.h"

namespace tovu::test {
namespace {

TEST(WindowManager, TheWindowAnswersPingsAndNamesItsProcessAndMachine) {
    TovuSession tovu(gradientShaders());
    ASSERT_TRUE(tovu.waitForWindow()) << tovu.report("ping");
    XClient& desktop = tovu.desktop();
    EXPECT_EQ(desktop.longProperty(tovu.window(), "_NET_WM_PID"), std::vector<long>{tovu.process().pid()});
    char host[256] = "";
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    EXPECT_EQ(desktop.textProperty(tovu.window(), "WM_CLIENT_MACHINE"), host);
    Atom* protocols = nullptr;
    int count = 0;
    ASSERT_TRUE(XGetWMProtocols(desktop.display(), tovu.window(), &protocols, &count));
    std::vector<Atom> advertised(protocols, protocols + count);
    XFree(protocols);
    for (const char* protocol : {"WM_DELETE_WINDOW", "_NET_WM_PING"})
        EXPECT_NE(std::find(advertised.begin(), advertised.end(), XInternAtom(desktop.display(), protocol, False)),
                  advertised.end())
            << protocol;
    EXPECT_TRUE(desktop.answersPing(tovu.window(), kPatience)) << tovu.report("ping");
}

// About a minute for one frame on this machine's llvmpipe, more on a
// smaller one: 62,500 iterations of a dozen transcendental operations for
// each of 1280 x 1024 pixels. The loops stay within shader model 3's count
// of 255 and llvmpipe's 65,535 iterations a pixel, so nothing cuts them.
std::string slowBody() {
    return "    float a = uv.x;\n"
           "    for (int i = 0; i < 250; i++) {\n"
           "        for (int j = 0; j < 250; j++) {\n"
           "            a = sin(a * 1.37 + cos(a + uv.y)) + sin(cos(a) * 0.7) * cos(a * 0.3)\n"
           "                + sin(a + 0.1) * cos(a - 0.1) + sin(a * a) * cos(uv.x * a);\n"
           "        }\n"
           "    }\n";
}

struct SlowPass {
    const char* name;
    std::string shaders;
    const char* stillRunning;
};

void PrintTo(const SlowPass& pass, std::ostream* out) { *out << pass.name; }

std::vector<SlowPass> slowPasses() {
    const std::string scene = "sampler2D scene : register(s0);\n";
    return {
        {"Scene",
         scene + "float4 ps_main(float2 uv : TEXCOORD0) : COLOR {\n" + slowBody() +
             "    return float4(a, uv, 1);\n}\n" +
             "float4 ps_main_f(float2 uv : TEXCOORD0) : COLOR { return tex2D(scene, uv); }\n" + kPlainTextureShader,
         "pixel shader ps_main, drawing into a 1280x1024 render target"},
        {"Final",
         scene + "float4 ps_main(float2 uv : TEXCOORD0) : COLOR { return float4(uv, 0, 1); }\n" +
             "float4 ps_main_f(float2 uv : TEXCOORD0) : COLOR {\n" + slowBody() +
             "    return tex2D(scene, uv) * a;\n}\n" + kPlainTextureShader,
         "pixel shader ps_main_f, drawing into the back buffer"},
    };
}

class SlowFrame : public ::testing::TestWithParam<SlowPass> {};

TEST_P(SlowFrame, IsSaidWithTheDrawStillRunningItsPingsGoUnansweredAndCtrlCEndsIt) {
    TovuSession tovu(GetParam().shaders);
    ASSERT_TRUE(tovu.waitForWindow()) << tovu.report("slow-frame");
    const std::string line = std::string("tovu: a frame has taken more than 2 s; still running: ") +
                             GetParam().stillRunning + ". Ctrl+C ends tovu.";
    auto said = [&] { return countLines(tovu.process().standardError(), line) == 1; };
    ASSERT_TRUE(eventually(said, kPatience)) << tovu.report("slow-frame");
    EXPECT_TRUE(tovu.waitForConsoleLines("Load Shader.", 1, 0ms)) << tovu.report("slow-frame");

    // The window manager would now call the window hung.
    EXPECT_FALSE(tovu.desktop().answersPing(tovu.window(), 1s));

    ASSERT_EQ(kill(tovu.process().pid(), SIGINT), 0);
    std::optional<ExitStatus> status = tovu.waitForExit(5s);
    ASSERT_TRUE(status) << "still running 5 s after Ctrl+C";
    EXPECT_FALSE(status->exited);
    EXPECT_EQ(status->code, SIGINT);
    EXPECT_TRUE(said()) << "said once: " << tovu.process().standardError();
}

// The passes of quick frames go unwatched (watching them costs the frame);
// a shader that F5 brings in is watched again from its first frame.
TEST(SlowFrameAfterQuickOnes, AShaderMadeSlowAndReloadedIsSaidWithItsPass) {
    TovuSession tovu(gradientShaders());
    ASSERT_TRUE(tovu.waitForWindow()) << tovu.report("slow-after-reload");
    // Many quick frames: long enough for the watch to trust them.
    ASSERT_TRUE(tovu.waitForConsoleLines("Load Shader.", 1)) << tovu.report("slow-after-reload");
    std::this_thread::sleep_for(2s);
    const SlowPass scene = slowPasses()[0];
    tovu.directory().writeFile("main.fx", scene.shaders);
    XClient keys;
    keys.tapKey("F5");
    const std::string line = std::string("tovu: a frame has taken more than 2 s; still running: ") +
                             scene.stillRunning + ". Ctrl+C ends tovu.";
    EXPECT_TRUE(eventually([&] { return countLines(tovu.process().standardError(), line) == 1; }, kPatience))
        << tovu.report("slow-after-reload");
    ASSERT_EQ(kill(tovu.process().pid(), SIGINT), 0);
    EXPECT_TRUE(tovu.waitForExit(5s)) << "still running 5 s after Ctrl+C";
}

INSTANTIATE_TEST_SUITE_P(Tovu, SlowFrame, ::testing::ValuesIn(slowPasses()),
                         [](const ::testing::TestParamInfo<SlowPass>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tovu::test
