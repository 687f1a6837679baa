// The frame benchmark: a frame of the program, its own renderFrame through
// our Direct3D 9 device, against the same two passes written straight in
// OpenGL, in one run, in batches that take turns so that drift reaches every
// side alike. The strict floor does only what the two passes need (the scene
// into its float target, the final pass straight into the window, the swap);
// the back-buffer floors draw the final pass into a back buffer of their own
// and copy it into the window, with Direct3D's depth test and without.
//
//   tests/with-xvfb build/bin/frame_benchmark [--shader FILE] [--filter none|linear]
//                                             [--frames N] [--rounds N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "bench/frame_gl_floor.h"
#include "bench/frame_parts.h"
#include "bench/frame_through_program.h"
#include "bench/frame_window.h"
#include "bench/frame_workload.h"
#include "bench/round_statistics.h"
#include "gfx/gl/device_access.h"
#include "gfx/gl/gl_api.h"
#include "gfx/gl/test_readback.h"
#include "win32/win32.h"

namespace {

constexpr double kStrictGoal = 1.02;
constexpr double kBackBufferGoal = 1.05;

struct Options {
    std::string shaderFile = TOVU_EXAMPLE_SHADER;
    DWORD filter = D3DTEXF_NONE;
    int frames = 10;  // per batch
    int rounds = 20;  // one batch of each side a round
};

bool parseOptions(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!value) return false;
        ++i;
        if (name == "--shader") options->shaderFile = value;
        else if (name == "--frames") options->frames = std::atoi(value);
        else if (name == "--rounds") options->rounds = std::atoi(value);
        else if (name == "--filter" && std::strcmp(value, "none") == 0) options->filter = D3DTEXF_NONE;
        else if (name == "--filter" && std::strcmp(value, "linear") == 0) options->filter = D3DTEXF_LINEAR;
        else return false;
    }
    return options->frames > 0 && options->rounds > 0;
}

// Both sides see the same clock: c0.x advances a 60th of a second a frame.
struct FrameClock {
    float constants[64][4] = {};
    void set(int frame) { constants[0][0] = float(frame) / 60.0f; }
};

double processCpuMs() {
    timespec now = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Milliseconds per frame for one batch, of the wall clock and of the CPU
// time of all the process's threads (the rasteriser's among them). The GL
// queue is drained before the clocks start and again before they stop, so
// every frame's GPU work is in.
struct BatchTime {
    double ms, cpuMs;
};

template <class DrawFrame>
BatchTime timeBatch(int firstFrame, int frames, FrameClock* clock, DrawFrame drawFrame) {
    glFinish();
    auto start = std::chrono::steady_clock::now();
    double cpuStart = processCpuMs();
    for (int k = 0; k < frames; ++k) {
        clock->set(firstFrame + k);
        drawFrame(clock->constants);
    }
    glFinish();
    std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    return {elapsed.count() / frames, (processCpuMs() - cpuStart) / frames};
}

// The sides of a round: the device, then the floors in the order of
// kFloorKinds.
constexpr FloorKind kFloorKinds[] = {FloorKind::strict, FloorKind::backBufferWithDepthTest, FloorKind::backBuffer};
constexpr int kFloors = int(sizeof kFloorKinds / sizeof kFloorKinds[0]);
constexpr int kSides = 1 + kFloors;
const char* const kSideNames[kSides] = {"device", "strict floor", "floor, back buffer", "  no depth test"};

// Per side, milliseconds per frame of each round; per floor, the ratios of
// the device's batch to that floor's batch of the same round.
struct Measurement {
    std::vector<double> ms[kSides], cpuMs[kSides];
    std::vector<double> ratio[kFloors];
};

Measurement measure(GlFloor* const (&floors)[kFloors], const Options& options) {
    FrameClock clock;
    auto batch = [&](int side, int first) {
        if (side == 0)
            return timeBatch(first, options.frames, &clock,
                             [&](const float(&constants)[64][4]) { drawProgramFrame(constants, options.filter); });
        GlFloor* floor = floors[side - 1];
        enterGlFloor(floor);
        BatchTime time = timeBatch(first, options.frames, &clock,
                                   [&](const float(&constants)[64][4]) { drawGlFloorFrame(floor, constants); });
        leaveGlFloor(floor);
        return time;
    };
    // Warm-up: the first-use costs of every side stay out.
    for (int side = 0; side < kSides; ++side) batch(side, 0);
    Measurement result;
    for (int round = 0; round < options.rounds; ++round) {
        int first = round * options.frames;
        BatchTime time[kSides] = {};
        // Each round starts with another side, so that no side always
        // follows the same one.
        for (int turn = 0; turn < kSides; ++turn) {
            int side = (round + turn) % kSides;
            time[side] = batch(side, first);
        }
        for (int side = 0; side < kSides; ++side) {
            result.ms[side].push_back(time[side].ms);
            result.cpuMs[side].push_back(time[side].cpuMs);
        }
        for (int floor = 0; floor < kFloors; ++floor) result.ratio[floor].push_back(time[0].ms / time[1 + floor].ms);
    }
    return result;
}

// What the frame's first lines cost: F5 and F6 read from what the X server
// has sent, with now and then a keymap check asked without waiting. Median
// of as many pairs as frames.
double hotKeysMs(int pairs) {
    std::vector<double> ms;
    for (int k = 0; k < pairs; ++k) {
        auto start = std::chrono::steady_clock::now();
        GetAsyncKeyState(VK_F5);
        GetAsyncKeyState(VK_F6);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return medianOf(ms);
}

// The device's frame and the strict floor's, part by part.
void printFrameParts(GlFloor* strict, DWORD filter) {
    const int frames = 30;
    FrameClock clock;
    FrameParts device, floor;
    bool whole = timeFrameParts(
        frames,
        [&](int k) {
            clock.set(k);
            drawProgramFrame(clock.constants, filter);
        },
        &device);
    enterGlFloor(strict);
    whole = timeFrameParts(
                frames,
                [&](int k) {
                    clock.set(k);
                    drawGlFloorFrame(strict, clock.constants);
                },
                &floor) &&
            whole;
    leaveGlFloor(strict);
    if (!whole) {
        std::printf("parts: a frame did not make two draws and one swap\n");
        return;
    }
    const bool gpu = device.sceneGpuMs >= 0;
    std::printf("where a frame's time goes (ms, median of %d frames, the GL queue emptied after each part%s):\n",
                frames, gpu ? "; GL: the draw's GL_TIME_ELAPSED" : "; the driver counts no GL time");
    std::printf("  %-38s %8s %8s\n", "", "device", "strict");
    auto line = [](const char* part, double a, double b) { std::printf("  %-38s %8.3f %8.3f\n", part, a, b); };
    line("scene pass, from the frame's start", device.sceneMs, floor.sceneMs);
    if (gpu) line("  GL", device.sceneGpuMs, floor.sceneGpuMs);
    line("final pass", device.finalMs, floor.finalMs);
    if (gpu) line("  GL", device.finalGpuMs, floor.finalGpuMs);
    line("present, to the swap's end", device.presentMs, floor.presentMs);
    line("sum", device.sceneMs + device.finalMs + device.presentMs, floor.sceneMs + floor.finalMs + floor.presentMs);
    std::printf("  of the device's scene part, the two hot keys: %.3f ms\n", hotKeysMs(frames));
}

// How many of the values differ between the sides, over the channels that
// count (stride 4, the first `channels` of each pixel).
size_t differences(const std::vector<float>& a, const std::vector<float>& b, int channels) {
    if (a.size() != b.size()) return std::max(a.size(), b.size());
    size_t count = 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (int(i % 4) < channels && a[i] != b[i]) ++count;
    return count;
}

size_t differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return std::max(a.size(), b.size());
    size_t count = 0;
    for (size_t i = 0; i < a.size(); ++i) count += a[i] != b[i];
    return count;
}

// A floor is only a floor if it does the device's work: one more frame on
// each side with the same clock, and each must leave the same scene target
// and show the same picture in the window.
bool imagesAgree(const FrameWorkload& workload, GlFloor* const (&floors)[kFloors], DWORD filter) {
    FrameClock clock;
    clock.set(12345);
    drawProgramFrame(clock.constants, filter);
    glFinish();
    std::vector<float> deviceScene;
    std::vector<uint8_t> devicePicture;
    if (!readSurfacePixels(workload.sceneSurface, &deviceScene) ||
        !captureWindow(workload.window, int(kFrameWidth), int(kFrameHeight), &devicePicture)) {
        std::printf("images: the device's scene target or window could not be read\n");
        return false;
    }
    bool agree = true;
    for (int i = 0; i < kFloors; ++i) {
        std::vector<float> floorScene;
        std::vector<uint8_t> floorPicture;
        enterGlFloor(floors[i]);
        drawGlFloorFrame(floors[i], clock.constants);
        glFinish();
        readGlFloorScene(floors[i], &floorScene);
        leaveGlFloor(floors[i]);
        bool captured = captureWindow(workload.window, int(kFrameWidth), int(kFrameHeight), &floorPicture);
        size_t scene = differences(deviceScene, floorScene, 4);
        size_t picture = captured ? differences(devicePicture, floorPicture) : devicePicture.size();
        if (scene == 0 && picture == 0) continue;
        std::printf("images: DIFFER from the %s: %zu scene values, %zu window values\n", kSideNames[1 + i], scene,
                    picture);
        agree = false;
    }
    if (agree) std::printf("images: the device and every floor drew the same scene target and window\n");
    return agree;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, &options)) {
        std::fprintf(stderr,
                     "usage: frame_benchmark [--shader FILE] [--filter none|linear] [--frames N] [--rounds N]\n");
        return 2;
    }
    FrameWorkload workload;
    std::string why;
    GlFloor* floors[kFloors] = {};
    bool opened = openFrameWorkload(options.shaderFile, &workload, &why);
    for (int i = 0; opened && i < kFloors; ++i)
        opened = (floors[i] = openGlFloor(workload, options.filter, kFloorKinds[i], &why)) != nullptr;
    if (!opened) {
        std::fprintf(stderr, "frame_benchmark: %s\n", why.c_str());
        for (GlFloor* floor : floors) closeGlFloor(floor);
        closeFrameWorkload(&workload);
        return 1;
    }
    makeTextureDeviceCurrent(workload.noiseTexture);
    std::printf("frame benchmark: %s, %ux%u, filter %s, %d rounds of %d frames a side\n", options.shaderFile.c_str(),
                kFrameWidth, kFrameHeight, options.filter == D3DTEXF_LINEAR ? "linear" : "none", options.rounds,
                options.frames);
    std::printf("GL: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::fflush(stdout);

    lendFrameWorkloadToProgram(workload);
    Measurement result = measure(floors, options);
    for (int side = 0; side < kSides; ++side) printRounds(kSideNames[side], "ms/frame", result.ms[side]);
    std::printf("CPU time of all threads, ms/frame (median of rounds):");
    for (int side = 0; side < kSides; ++side)
        std::printf(" %s %.2f%s", kSideNames[side] + (side == kSides - 1 ? 2 : 0), medianOf(result.cpuMs[side]),
                    side + 1 < kSides ? "," : "\n");
    double strict = medianOf(result.ratio[0]), backBuffer = medianOf(result.ratio[1]);
    std::printf("ratio device/strict floor: %.3f (median of the rounds' ratios; goal %.2f or less: %s)\n", strict,
                kStrictGoal, strict <= kStrictGoal ? "met" : "NOT met");
    std::printf("ratio device/floor with a back buffer: %.3f (goal %.2f or less: %s)\n", backBuffer, kBackBufferGoal,
                backBuffer <= kBackBufferGoal ? "met" : "NOT met");
    std::printf("ratio device/floor with a back buffer, no depth test: %.3f\n", medianOf(result.ratio[2]));
    printFrameParts(floors[0], options.filter);
    bool agree = imagesAgree(workload, floors, options.filter);
    takeFrameWorkloadBack();
    for (GlFloor* floor : floors) closeGlFloor(floor);
    closeFrameWorkload(&workload);
    return agree ? 0 : 1;
}
