// F5 pressed over and over while main.fx turns from a good shader set into a
// broken one, then into no file at all, and back. Each tap is one reload; the
// test waits for that reload's console line before it changes the file again,
// so the whole console is known in advance. Afterwards the program must still
// run, hold no more memory than after its first reloads, and have given back
// every GL object and interface object that the reloads made.
//
// TOVU_SOAK_RELOADS sets the number of reloads (the CTest entries set it).
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/shader_fixtures.h"
#include "tests/support/process_runner.h"
#include "tests/support/resident_size.h"
#include "tests/support/temporary_directory.h"
#include "tests/support/x_client.h"
#include "tests/support/x_wait.h"

namespace tovu::test {
namespace {

using namespace std::chrono_literals;

constexpr auto kPatience = std::chrono::milliseconds(30s);
// The resident size may wander this much (1 %) between the two samples.
constexpr double kResidentTolerance = 0.01;
// The baseline is taken after this many reloads, when every allocator and
// driver cache has seen each kind of load at least three times.
constexpr int kWarmUpReloads = 10;

enum class FileState { good, broken, missing };
const FileState kCycle[] = {FileState::good, FileState::broken, FileState::missing};

// Reload k leaves main.fx in this state; reload kWarmUpReloads is a good one,
// and so is every reload a multiple of three after it.
FileState stateOfReload(int reload) { return kCycle[((reload - kWarmUpReloads) % 3 + 3) % 3]; }

const char* nameOf(FileState state) {
    return state == FileState::good ? "good" : state == FileState::broken ? "broken" : "missing";
}

struct LiveCounts {
    long glObjects = -1;
    long interfaces = -1;
    bool operator==(const LiveCounts& other) const {
        return glObjects == other.glObjects && interfaces == other.interfaces;
    }
};

std::ostream& operator<<(std::ostream& out, const LiveCounts& counts) {
    return out << counts.glObjects << " GL objects, " << counts.interfaces << " interfaces";
}

struct Sample {
    long residentKb = -1;
    LiveCounts counts;
};

// Two readings of the resident size this close count as one.
constexpr long kSettledKb = 512;
#if defined(__SANITIZE_ADDRESS__)
// Its quarantine keeps freed memory resident on purpose, and the driver's
// per-frame allocations make the resident size climb until it is recycled:
// LeakSanitizer and the live counts judge instead.
constexpr bool kResidentSizeTells = false;
#else
constexpr bool kResidentSizeTells = true;
#endif

class SoakedTovu {
public:
    SoakedTovu() {
        directory_.writeFile("main.fx", sourceFor(FileState::good));
        // The layer answers SIGUSR1 with its live counts only when asked to.
        setenv("TOVU_LIVE_COUNTS", "1", 1);
        // NOTE: glibc raises its mmap threshold to the size of the largest
        // block freed so far, so once the first 20 MB scene target has been
        // freed the next ones come from the heap, and whole freed targets
        // stay resident there or not depending on what lies above them: the
        // resident size then moves in steps of one target (20480 kB) from
        // sample to sample without growing. With the threshold fixed, large
        // blocks go back to the system when freed and VmRSS shows what is
        // alive.
        setenv("GLIBC_TUNABLES", "glibc.malloc.mmap_threshold=131072", 1);
        ProcessOptions options;
        options.program = TOVU_BINARY;
        options.workingDirectory = directory_.path();
        tovu_ = std::make_unique<ProcessRunner>(options);
        unsetenv("TOVU_LIVE_COUNTS");
        unsetenv("GLIBC_TUNABLES");
    }

    ProcessRunner& process() { return *tovu_; }
    XClient& desktop() { return desktop_; }
    std::vector<std::string> lines() const { return nonEmptyLines(tovu_->standardOutput()); }

    bool waitForLines(size_t count) {
        return tovu_->waitForOutput([&](const std::string& text) { return nonEmptyLines(text).size() >= count; },
                                    kPatience);
    }

    void prepare(FileState state) {
        if (state == FileState::missing) directory_.removeFile("main.fx");
        else directory_.writeFile("main.fx", sourceFor(state));
    }

    // One request, one answer line on standard error.
    LiveCounts askLiveCounts() {
        size_t before = answers().size();
        kill(tovu_->pid(), SIGUSR1);
        LiveCounts counts;
        if (!eventually([&] { return answers().size() > before; }, 2s)) return counts;
        static const std::regex answer("live counts: gl objects (-?[0-9]+), interfaces (-?[0-9]+)");
        std::smatch match;
        std::string line = answers().back();
        if (std::regex_match(line, match, answer)) {
            counts.glObjects = std::stol(match[1]);
            counts.interfaces = std::stol(match[2]);
        }
        return counts;
    }

    // A load goes on after its console line (targets and textures come after
    // "Load Shader."), and the pages of a new target become resident only as
    // frames draw into it: the sample is taken once two readings a moment
    // apart agree.
    Sample settledSample(std::string* readings) {
        Sample last = sample();
        for (int i = 0; i < 40; ++i) {
            std::this_thread::sleep_for(250ms);
            Sample now = sample();
            *readings += " " + std::to_string(now.residentKb) + " kB/" + std::to_string(now.counts.glObjects) + "/" +
                         std::to_string(now.counts.interfaces);
            if (now.counts == last.counts && now.counts.glObjects >= 0 &&
                (!kResidentSizeTells || std::abs(now.residentKb - last.residentKb) <= kSettledKb))
                return now;
            last = now;
        }
        return Sample{};
    }

    Sample sample() { return {residentKilobytes(tovu_->pid()), askLiveCounts()}; }

    std::vector<std::string> answers() const {
        std::vector<std::string> found;
        for (const std::string& line : splitLines(tovu_->standardError()))
            if (line.rfind("live counts: ", 0) == 0) found.push_back(line);
        return found;
    }
    // Whatever the program wrote to standard error besides the answers.
    std::vector<std::string> otherErrorLines() const {
        std::vector<std::string> found;
        for (const std::string& line : nonEmptyLines(tovu_->standardError()))
            if (line.rfind("live counts: ", 0) != 0) found.push_back(line);
        return found;
    }

private:
    static std::string sourceFor(FileState state) {
        return state == FileState::good ? gradientShaders() : brokenFinalPassShaders();
    }

    XClient desktop_;
    TemporaryDirectory directory_;
    std::unique_ptr<ProcessRunner> tovu_;
};

int reloadsToRun() {
    const char* text = std::getenv("TOVU_SOAK_RELOADS");
    int reloads = text ? std::atoi(text) : 0;
    return reloads > kWarmUpReloads ? reloads : 100;
}

TEST(Soak, ReloadsOfAGoodABrokenAndAMissingFileLeaveNothingBehind) {
    int reloads = reloadsToRun();
    // The last reload must leave the file as the baseline's reload did.
    reloads -= ((reloads - kWarmUpReloads) % 3 + 3) % 3;
    SoakedTovu tovu;
    ASSERT_NE(tovu.desktop().waitForWindow("tovu", kPatience), 0u) << tovu.process().standardError();
    ASSERT_TRUE(tovu.waitForLines(1)) << tovu.process().standardError();
    tovu.desktop().focusOwnWindow();

    // The text of each kind of line, from its first appearance.
    std::string lineOf[3] = {"Load Shader.", "", ""};
    std::vector<std::string> expected = {lineOf[0]};
    Sample baseline, atEnd;
    std::vector<std::pair<int, Sample>> trail;
    auto started = std::chrono::steady_clock::now();

    for (int reload = 1; reload <= reloads; ++reload) {
        FileState state = stateOfReload(reload);
        tovu.prepare(state);
        tovu.desktop().tapKey("F5");
        ASSERT_TRUE(tovu.waitForLines(expected.size() + 1))
            << "reload " << reload << " (" << nameOf(state) << ") printed nothing\n"
            << tovu.process().standardError();
        std::string& known = lineOf[int(state)];
        std::string printed = tovu.lines()[expected.size()];
        if (known.empty()) {
            ASSERT_EQ(printed.rfind("Error : ", 0), 0u) << printed;
            ASSERT_NE(printed.find("main.fx"), std::string::npos) << printed;
            known = printed;
        }
        expected.push_back(known);
        ASSERT_EQ(printed, known) << "reload " << reload << " (" << nameOf(state) << ")";

        // Every 99th reload after the baseline is a good one, like the baseline.
        if (reload >= kWarmUpReloads && ((reload - kWarmUpReloads) % 99 == 0 || reload == reloads)) {
            std::string readings;
            Sample sample = tovu.settledSample(&readings);
            ASSERT_GE(sample.residentKb, 0) << "reload " << reload << ": no two readings agreed:" << readings << "\n"
                                            << tovu.process().standardError();
            trail.emplace_back(reload, sample);
            if (reload == kWarmUpReloads) baseline = sample;
            if (reload == reloads) atEnd = sample;
        }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    std::printf("soak: %d reloads in %.1f s (%.0f ms each)\n", reloads, seconds, 1000.0 * seconds / reloads);
    for (const auto& [reload, sample] : trail)
        std::printf("soak: after reload %d: VmRSS %ld kB, %ld GL objects, %ld interfaces\n", reload, sample.residentKb,
                    sample.counts.glObjects, sample.counts.interfaces);

    // Still running, and nothing on standard error but the answers.
    EXPECT_FALSE(tovu.process().waitForExit(0ms)) << tovu.process().standardError();
    EXPECT_EQ(tovu.otherErrorLines(), std::vector<std::string>{});

    ASSERT_GT(baseline.counts.glObjects, 0) << "no live counts from the program";
    EXPECT_EQ(atEnd.counts, baseline.counts);
    ASSERT_GT(baseline.residentKb, 0);
    if (kResidentSizeTells) {
        EXPECT_LE(std::abs(atEnd.residentKb - baseline.residentKb), long(baseline.residentKb * kResidentTolerance))
            << "VmRSS " << baseline.residentKb << " kB after reload " << kWarmUpReloads << ", " << atEnd.residentKb
            << " kB after reload " << reloads;
    } else {
        std::printf("soak: resident size not compared under AddressSanitizer\n");
    }

    EXPECT_EQ(tovu.lines(), expected);

    tovu.desktop().requestClose(tovu.desktop().waitForWindow("tovu", kPatience));
    std::optional<ExitStatus> status = tovu.process().waitForExit(kPatience);
    ASSERT_TRUE(status) << "still running after the close request";
    EXPECT_TRUE(status->exited && status->code == 0) << (status->exited ? "exit " : "signal ") << status->code;
}

}  // namespace
}  // namespace tovu::test
