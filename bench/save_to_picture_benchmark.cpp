// The save-to-picture benchmark: what the artist waits for. The real tovu
// runs on the example; each round saves main.fx with one entry point edited
// (the scene shader's colour) and times, from the save, until the window
// shows the new picture. Two ways of asking for the reload, each its own
// tovu: F5 through the X server (XTest), and the save watch that stands for
// F5 on a Wayland desktop without global shortcuts (told so as such a
// desktop tells it: WAYLAND_DISPLAY set, a session bus with no portal).
//
//   tests/with-xvfb build/test/bin/save_to_picture_benchmark [--shader FILE] [--rounds N] [--no-shader-cache]
//
// The picture is read from the X server, as a user sees it: a band of rows
// across the middle of the window, read again and again until its colours
// are those of the new edit. There is no floor: the figure is the time
// itself, with the median of the rounds.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/reload_runs.h"
#include "bench/round_statistics.h"
#include "bench/shader_edits.h"
#include "tests/support/process_runner.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/x_client.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using tovu::test::countLines;
using tovu::test::ProcessOptions;
using tovu::test::ProcessRunner;
using tovu::test::RgbImage;
using tovu::test::TemporaryDirectory;
using tovu::test::XClient;

constexpr double kGoalMs = 50;
constexpr auto kPatience = 20s;
const char* const kLoaded = "Load Shader.";

// The edit an artist makes: the scene shader's colour, in the scene shader
// alone. Every value it returns is multiplied by a tint that keeps one
// channel; the final pass's curve and gamma keep a dark channel dark, so the
// window's picture is then of that channel only (but for the final pass's
// grain of one level).
std::string tinted(const std::string& source, int channel) {
    const char* tints[3] = {"float4(1.0, 0.0, 0.0, 1.0)", "float4(0.0, 1.0, 0.0, 1.0)", "float4(0.0, 0.0, 1.0, 1.0)"};
    return withReturnsScaled(source, "ps_main", tints[channel]);
}

// Rows across the middle of the window, through the example's planet.
constexpr int kBandTop = 500;
constexpr int kBandRows = 24;

// The band shows the tint of channel: the other two channels no brighter
// than the grain leaves them, and enough of this one lit.
bool showsTint(const RgbImage& band, int channel) {
    size_t lit = 0, pixels = band.rgb.size() / 3;
    for (size_t i = 0; i < pixels; ++i) {
        for (int c = 0; c < 3; ++c) {
            uint8_t value = band.rgb[i * 3 + c];
            if (c != channel && value > 3) return false;
        }
        lit += band.rgb[i * 3 + channel] > 24;
    }
    return lit > pixels / 20;
}

struct Way {
    const char* name;
    bool f5;  // else the save watch
};

// One tovu of its own for one way: its directory, its process, its window.
class TovuUnderTest {
public:
    TovuUnderTest(const std::string& source, const Way& way, bool shaderCache) {
        directory_.writeFile("main.fx", source);
        ProcessOptions options;
        options.program = TOVU_BINARY;
        options.workingDirectory = directory_.path();
        options.unsetEnvironment = {"WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"};
        if (!way.f5) {
            // A Wayland session whose bus has no portal: saves reload.
            options.environment = {{"WAYLAND_DISPLAY", "wayland-save-to-picture"},
                                   {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + directory_.pathOf("no-bus")},
                                   {"XDG_RUNTIME_DIR", directory_.path()}};
        }
        if (!shaderCache) options.environment.emplace_back("MESA_SHADER_CACHE_DISABLE", "true");
        process_ = std::make_unique<ProcessRunner>(options);
    }

    TemporaryDirectory& directory() { return directory_; }
    ProcessRunner& process() { return *process_; }
    bool waitForStandardError(const std::string& text) {
        for (auto deadline = Clock::now() + kPatience; Clock::now() < deadline; std::this_thread::sleep_for(10ms))
            if (process_->standardError().find(text) != std::string::npos) return true;
        return false;
    }
    int loads() const { return countLines(process_->standardOutput(), kLoaded); }
    std::string report() const {
        return "console:\n" + process_->standardOutput() + "standard error:\n" + process_->standardError();
    }

private:
    TemporaryDirectory directory_;
    std::unique_ptr<ProcessRunner> process_;
};

// When the picture and the console line of a load were seen.
struct Seen {
    Clock::time_point picture, loaded;
    bool loadedSeen = false;
};

// Reads the band until it shows channel's tint, looking at the console in
// between for the load's line (loadsBefore lines came before it); false
// after the patience.
bool waitForTint(XClient& x, unsigned long window, int channel, TovuUnderTest* tovu, int loadsBefore, Seen* seen) {
    auto deadline = Clock::now() + kPatience;
    while (Clock::now() < deadline) {
        RgbImage band = x.capture(window, 0, kBandTop, 1280, kBandRows);
        seen->picture = Clock::now();
        if (!seen->loadedSeen && tovu && tovu->loads() > loadsBefore) {
            seen->loaded = seen->picture;
            seen->loadedSeen = true;
        }
        if (showsTint(band, channel)) return true;
    }
    return false;
}

struct WayFigures {
    std::vector<double> toPicture, toConsole;
};

// Saves the edit, asks for the reload the way's way, and times the picture
// and the console line of the load.
bool measureRound(XClient& x, unsigned long window, TovuUnderTest& tovu, const Way& way, const std::string& edit,
                  int channel, WayFigures* figures) {
    int loadsBefore = tovu.loads();
    auto saved = Clock::now();
    tovu.directory().writeFile("main.fx", edit);
    if (way.f5) x.tapKey("F5");
    Seen seen;
    if (!waitForTint(x, window, channel, &tovu, loadsBefore, &seen)) return false;
    figures->toPicture.push_back(std::chrono::duration<double, std::milli>(seen.picture - saved).count());
    // Seen between two reads of the window, or with the picture.
    if (!seen.loadedSeen) seen.loaded = seen.picture;
    figures->toConsole.push_back(std::chrono::duration<double, std::milli>(seen.loaded - saved).count());
    return true;
}

bool runWay(const ReloadRunOptions& options, const std::string& source, const Way& way, WayFigures* figures) {
    XClient x;
    // Another window has the focus, as the editor would.
    x.focusOwnWindow();
    TovuUnderTest tovu(tinted(source, 2), way, options.shaderCache);
    unsigned long window = x.waitForWindow("tovu", kPatience);
    Seen seen;
    if (!window || !waitForTint(x, window, 2, nullptr, 0, &seen)) {
        std::fprintf(stderr, "save_to_picture_benchmark: tovu showed no first picture (%s)\n%s\n", way.name,
                     tovu.report().c_str());
        return false;
    }
    // The save watch watches what the first load compiled: wait until it
    // says it runs, so that the first save is not made before the watch.
    if (!way.f5 && !tovu.waitForStandardError("reload on save")) {
        std::fprintf(stderr, "save_to_picture_benchmark: tovu does not reload on save\n%s\n", tovu.report().c_str());
        return false;
    }
    // A warm-up round: glslang, GL and the helper as a running tovu has them.
    for (int round = -1; round < options.rounds; ++round) {
        int channel = round & 1;
        WayFigures warmUp;
        int loadsBefore = tovu.loads();
        if (!measureRound(x, window, tovu, way, tinted(source, channel), channel, round < 0 ? &warmUp : figures)) {
            std::fprintf(stderr, "save_to_picture_benchmark: round %d: no new picture (%s)\n%s\n", round, way.name,
                         tovu.report().c_str());
            return false;
        }
        // A save watch must let the save settle before the next one, or
        // two saves become one reload; F5 needs no pause. One load a round.
        std::this_thread::sleep_for(way.f5 ? 50ms : 400ms);
        if (tovu.loads() != loadsBefore + 1) {
            std::fprintf(stderr, "save_to_picture_benchmark: round %d gave %d loads (%s)\n%s\n", round,
                         tovu.loads() - loadsBefore, way.name, tovu.report().c_str());
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    ReloadRunOptions options{TOVU_EXAMPLE_SHADER, 20};
    if (!parseReloadRunOptions(argc, argv, &options)) {
        std::fprintf(stderr, "usage: save_to_picture_benchmark [--shader FILE] [--rounds N] [--no-shader-cache]\n");
        return 2;
    }
    try {
        std::string source = readTextFile(options.shaderFile);
        std::printf("save to picture benchmark: %s, ps_main edited, %d rounds, %d usable cores, Mesa shader cache %s\n",
                    options.shaderFile.c_str(), options.rounds, usableCores(), options.shaderCache ? "on" : "off");
        std::fflush(stdout);
        const Way ways[] = {{"F5 on X11", true}, {"the save watch", false}};
        for (const Way& way : ways) {
            WayFigures figures;
            if (!runWay(options, source, way, &figures)) return 1;
            double median = medianOf(figures.toPicture);
            std::printf("save to picture: %.1f ms  (%s; median of %d rounds, min %.1f, max %.1f; goal %.0f ms: %s)\n",
                        median, way.name, options.rounds,
                        *std::min_element(figures.toPicture.begin(), figures.toPicture.end()),
                        *std::max_element(figures.toPicture.begin(), figures.toPicture.end()), kGoalMs,
                        median <= kGoalMs ? "met" : "NOT met");
            std::printf(
                "  to the console's \"Load Shader.\": %.1f ms (median; as read between two reads of the window)\n",
                medianOf(figures.toConsole));
            std::fflush(stdout);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "save_to_picture_benchmark: %s\n", error.what());
        return 1;
    }
    return 0;
}
