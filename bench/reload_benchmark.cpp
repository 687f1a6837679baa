// The reload benchmark: one full reload of a shader file through our layer
// (what F5 costs before the next frame) against its floor, the bare
// compiles and the layered volume fill written straight in GL, in one run,
// alternating so that drift reaches both alike.
//
//   tests/with-xvfb build/bin/reload_benchmark [--shader FILE] [--rounds N] [--no-shader-cache]
//
// Mesa's shader cache stays as users have it, on: after the first round GL
// finds every program it is given in the cache, as it does for the entry
// points that an F5 did not change. --no-shader-cache measures the other
// case, an edit of every entry point, where llvmpipe compiles each program
// anew (for the example's texture shader that is most of the reload).
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/frame_workload.h"
#include "bench/reload_gl_floor.h"
#include "bench/reload_through_layer.h"
#include "bench/round_statistics.h"
#include "gfx/gl/device_access.h"
#include "gfx/gl/gl_api.h"
#include "gfx/gl/test_readback.h"

namespace {

constexpr double kGoal = 1.25;

struct Options {
    std::string shaderFile = TOVU_EXAMPLE_SHADER;
    int rounds = 15;
    bool shaderCache = true;
};

bool parseOptions(int argc, char** argv, Options* options) {
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        if (name == "--no-shader-cache") {
            options->shaderCache = false;
            continue;
        }
        if (i + 1 >= argc) return false;
        std::string value = argv[++i];
        if (name == "--shader") options->shaderFile = value;
        else if (name == "--rounds") options->rounds = std::atoi(value.c_str());
        else return false;
    }
    return options->rounds > 0;
}

// Milliseconds of one reload, from an idle GPU to an idle GPU.
template <class Reload>
double timeReload(IDirect3DBaseTexture9* anchor, Reload reload) {
    makeTextureDeviceCurrent(anchor);
    glFinish();
    auto start = std::chrono::steady_clock::now();
    bool ok = reload();
    makeTextureDeviceCurrent(anchor);
    glFinish();
    std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    return ok ? elapsed.count() : -1;
}

// The floor is only a floor if it does the reload's work: both volumes must
// hold the same texels on every level.
bool volumesAgree(IDirect3DVolumeTexture9* layerVolume, ReloadFloor* floor) {
    std::vector<std::vector<float>> floorLevels;
    if (!layerVolume || !readFloorVolume(floor, &floorLevels)) {
        std::printf("volumes: could not be read back\n");
        return false;
    }
    size_t differing = 0, texels = 0;
    for (UINT level = 0; level < floorLevels.size(); ++level) {
        std::vector<float> rgba;
        if (!readTextureLevel(layerVolume, level, &rgba) || rgba.size() != floorLevels[level].size() * 4) {
            std::printf("volumes: level %u of the layer's volume could not be read back\n", level);
            return false;
        }
        for (size_t i = 0; i < floorLevels[level].size(); ++i) differing += rgba[i * 4] != floorLevels[level][i];
        texels += floorLevels[level].size();
    }
    std::printf("volumes: %zu of %zu texels differ between the layer's fill and the floor's\n", differing, texels);
    return differing == 0;
}

int usableCores() {
    cpu_set_t set;
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parseOptions(argc, argv, &options)) {
        std::fprintf(stderr, "usage: reload_benchmark [--shader FILE] [--rounds N] [--no-shader-cache]\n");
        return 2;
    }
    if (!options.shaderCache) setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    // The workload's own load starts the compile helper and warms both GL
    // and glslang up; its device is the one both sides use.
    FrameWorkload workload;
    std::string why;
    ReloadFloor* floor = nullptr;
    if (openFrameWorkload(options.shaderFile, &workload, &why)) floor = openReloadFloor(workload.noiseTexture, &why);
    if (!floor) {
        std::fprintf(stderr, "reload_benchmark: %s\n", why.c_str());
        closeFrameWorkload(&workload);
        return 1;
    }
    IDirect3DBaseTexture9* anchor = workload.noiseTexture;
    makeTextureDeviceCurrent(anchor);
    std::printf("reload benchmark: %s, %d rounds, %d usable cores, Mesa shader cache %s\n", options.shaderFile.c_str(),
                options.rounds, usableCores(), options.shaderCache ? "on" : "off");
    std::printf("GL: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::fflush(stdout);

    LayerReloadSet set;
    auto layerReload = [&] { return reloadThroughLayer(workload.device, options.shaderFile, &set, &why); };
    auto floorReload = [&] { return reloadGlFloor(floor, options.shaderFile, &why); };
    std::vector<double> layer, bare, ratio;
    bool failed = timeReload(anchor, layerReload) < 0 || timeReload(anchor, floorReload) < 0;
    for (int round = 0; round < options.rounds && !failed; ++round) {
        // Each side goes first in every other round.
        double ms[2];
        for (int turn = 0; turn < 2; ++turn) {
            int side = (round + turn) % 2;
            ms[side] = side == 0 ? timeReload(anchor, layerReload) : timeReload(anchor, floorReload);
        }
        failed = ms[0] < 0 || ms[1] < 0;
        layer.push_back(ms[0]);
        bare.push_back(ms[1]);
        ratio.push_back(ms[0] / ms[1]);
    }
    int status = 1;
    if (failed) {
        std::fprintf(stderr, "reload_benchmark: a reload failed: %s\n", why.c_str());
    } else {
        printRounds("reload", "ms/reload", layer);
        printRounds("floor", "ms/reload", bare);
        double r = medianOf(ratio);
        std::printf("ratio reload/floor: %.3f (median of the rounds' ratios; goal %.2f or less: %s)\n", r, kGoal,
                    r <= kGoal ? "met" : "NOT met");
        status = volumesAgree(set.noiseVolume, floor) ? 0 : 1;
    }
    releaseLayerReloadSet(&set);
    closeReloadFloor(floor);
    closeFrameWorkload(&workload);
    return status;
}
