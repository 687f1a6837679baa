// The frame benchmark: a frame of the program, its own renderFrame through
// our Direct3D 9 device, against the same two passes written straight in OpenGL (the floor,
// with the depth test that Direct3D's defaults ask for, and once more with
// GL's depth test off), in one run, in batches that take turns so that drift
// reaches every side alike.
//
//   tests/with-xvfb build/bin/frame_benchmark [--shader FILE] [--filter none|linear]
//                                             [--frames N] [--rounds N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/frame_through_program.h"
#include "bench/frame_gl_floor.h"
#include "bench/frame_workload.h"
#include "bench/round_statistics.h"
#include "gfx/gl/device_access.h"
#include "gfx/gl/gl_api.h"
#include "gfx/gl/test_readback.h"

namespace {

constexpr double kGoal = 1.05;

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

// Milliseconds per frame for one batch. The GL queue is drained before the
// clock starts and again before it stops, so every frame's GPU work is in.
template <class DrawFrame>
double timeBatch(int firstFrame, int frames, FrameClock* clock, DrawFrame drawFrame) {
    glFinish();
    auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < frames; ++k) {
        clock->set(firstFrame + k);
        drawFrame(clock->constants);
    }
    glFinish();
    std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / frames;
}

// Per round, milliseconds per frame of each side and the ratios of the
// device's batch to the floors' batches of the same round.
struct Measurement {
    std::vector<double> device, floor, bareFloor, ratio, bareRatio;
};

Measurement measure(GlFloor* floor, GlFloor* bareFloor, const Options& options) {
    FrameClock clock;
    auto deviceBatch = [&](int first) {
        return timeBatch(first, options.frames, &clock, [&](const float (&constants)[64][4]) {
            drawProgramFrame(constants, options.filter);
        });
    };
    auto floorBatch = [&](GlFloor* side, int first) {
        enterGlFloor(side);
        double ms = timeBatch(first, options.frames, &clock,
                              [&](const float (&constants)[64][4]) { drawGlFloorFrame(side, constants); });
        leaveGlFloor(side);
        return ms;
    };
    // Warm-up: the first-use costs of every side stay out.
    deviceBatch(0);
    floorBatch(floor, 0);
    floorBatch(bareFloor, 0);
    Measurement result;
    for (int round = 0; round < options.rounds; ++round) {
        int first = round * options.frames;
        double ms[3] = {};
        // Each round starts with another side, so that no side always
        // follows the same one.
        for (int turn = 0; turn < 3; ++turn) {
            int side = (round + turn) % 3;
            ms[side] = side == 0 ? deviceBatch(first) : floorBatch(side == 1 ? floor : bareFloor, first);
        }
        result.device.push_back(ms[0]);
        result.floor.push_back(ms[1]);
        result.bareFloor.push_back(ms[2]);
        result.ratio.push_back(ms[0] / ms[1]);
        result.bareRatio.push_back(ms[0] / ms[2]);
    }
    return result;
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

// The floor is only a floor if it does the device's work: one more frame on
// each side with the same clock, and both targets must hold the same image.
bool imagesAgree(const FrameWorkload& workload, GlFloor* floor, DWORD filter) {
    FrameClock clock;
    clock.set(12345);
    drawProgramFrame(clock.constants, filter);
    std::vector<float> deviceScene, deviceBack, floorScene, floorBack;
    bool read = readSurfacePixels(workload.sceneSurface, &deviceScene) &&
                readSurfacePixels(workload.backBufferSurface, &deviceBack);
    enterGlFloor(floor);
    drawGlFloorFrame(floor, clock.constants);
    readGlFloorTargets(floor, &floorScene, &floorBack);
    leaveGlFloor(floor);
    if (!read) {
        std::printf("images: the device's targets could not be read back\n");
        return false;
    }
    // The back buffer's alpha is not part of X8R8G8B8: the device reads it as 1.
    size_t scene = differences(deviceScene, floorScene, 4), back = differences(deviceBack, floorBack, 3);
    if (scene == 0 && back == 0) {
        std::printf("images: the device and the floor drew the same scene target and back buffer\n");
        return true;
    }
    std::printf("images: DIFFER: %zu scene values, %zu back-buffer values\n", scene, back);
    return false;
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
    GlFloor* floor = nullptr;
    GlFloor* bareFloor = nullptr;
    if (openFrameWorkload(options.shaderFile, &workload, &why) &&
        (floor = openGlFloor(workload, options.filter, true, &why)) != nullptr)
        bareFloor = openGlFloor(workload, options.filter, false, &why);
    if (!bareFloor) {
        std::fprintf(stderr, "frame_benchmark: %s\n", why.c_str());
        closeGlFloor(floor);
        closeFrameWorkload(&workload);
        return 1;
    }
    makeTextureDeviceCurrent(workload.noiseTexture);
    std::printf("frame benchmark: %s, %ux%u, filter %s, %d rounds of %d frames a side\n",
                options.shaderFile.c_str(), kFrameWidth, kFrameHeight,
                options.filter == D3DTEXF_LINEAR ? "linear" : "none", options.rounds, options.frames);
    std::printf("GL: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::fflush(stdout);

    lendFrameWorkloadToProgram(workload);
    Measurement result = measure(floor, bareFloor, options);
    printRounds("device", "ms/frame", result.device);
    printRounds("floor", "ms/frame", result.floor);
    printRounds("floor, no depth test", "ms/frame", result.bareFloor);
    double ratio = medianOf(result.ratio);
    std::printf("ratio device/floor: %.3f (median of the rounds' ratios; goal %.2f or less: %s)\n", ratio, kGoal,
                ratio <= kGoal ? "met" : "NOT met");
    std::printf("ratio device/floor with no depth test: %.3f (the same floor with GL's depth test off)\n",
                medianOf(result.bareRatio));
    bool agree = imagesAgree(workload, floor, options.filter);
    takeFrameWorkloadBack();
    closeGlFloor(bareFloor);
    closeGlFloor(floor);
    closeFrameWorkload(&workload);
    return agree ? 0 : 1;
}
