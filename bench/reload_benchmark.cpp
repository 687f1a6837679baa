// The reload benchmark: one full reload of a shader file through our layer
// (what F5 costs before the next frame) against its floor, the bare
// compiles and the volume fill written straight in GL, in one run,
// alternating so that drift reaches every side alike; then each side's first
// frame with its new set.
//
//   tests/with-xvfb build/bin/reload_benchmark [--shader FILE] [--rounds N] [--no-shader-cache]
//
// Each round is the reload after an edit, as F5 after a save: the scene
// shader's code changes (one of two versions in turn), so every entry point
// is compiled anew on every side, and with Mesa's shader cache on, as users
// have it, GL finds the programs it has seen in the cache, as it does for
// the entry points that an edit did not change. --no-shader-cache measures
// the other end, an edit of every entry point: each round edits all three
// and llvmpipe compiles each program anew (for the example's texture shader
// that is most of the reload).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/frame_workload.h"
#include "bench/reload_gl_floor.h"
#include "bench/reload_runs.h"
#include "bench/reload_through_layer.h"
#include "bench/round_statistics.h"
#include "bench/shader_edits.h"
#include "gfx/gl/device_access.h"
#include "gfx/gl/gl_api.h"
#include "gfx/gl/test_readback.h"
#include "tests/support/temporary_directory.h"

namespace {

constexpr double kGoal = 1.05;

// The two versions of the file that the rounds take in turn: the fourth
// component of the scene shader's values (and with every entry edited, of
// all three entries' values) scaled, which no side's picture or volume
// shows, the first three computed as before.
std::string editedSource(const std::string& source, int version, bool everyEntry) {
    std::string alpha = version == 0 ? "1.0" : "0.5";
    std::string edited = withReturnedAlphaScaled(source, "ps_main", alpha);
    if (everyEntry) {
        edited = withReturnedAlphaScaled(edited, "ps_main_f", alpha);
        edited = withReturnedAlphaScaled(edited, "ts_main", alpha);
    }
    return edited;
}

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// One side's round: the reload, from an idle GPU to an idle GPU, with where
// the time went, and then its first frame.
struct SideRound {
    double totalMs = -1;
    double firstFrameMs = 0;
    ReloadStageTimes stages;
};

struct Side {
    const char* name;
    // The file this side reloads, written with the round's edit just before
    // its turn: tovu starts compiling when a file its last load read is
    // saved, as after a save and F5 at once.
    std::string file;
    std::function<bool(ReloadStageTimes*)> reload;
    std::function<void()> firstFrame;
    std::vector<SideRound> rounds;
};

SideRound timeSide(IDirect3DBaseTexture9* anchor, Side& side) {
    SideRound round;
    makeTextureDeviceCurrent(anchor);
    glFinish();
    auto start = std::chrono::steady_clock::now();
    bool ok = side.reload(&round.stages);
    makeTextureDeviceCurrent(anchor);
    glFinish();
    round.totalMs = ok ? msSince(start) : -1;
    auto frameStart = std::chrono::steady_clock::now();
    if (ok) side.firstFrame();
    makeTextureDeviceCurrent(anchor);
    glFinish();
    round.firstFrameMs = msSince(frameStart);
    return round;
}

double medianOver(const std::vector<SideRound>& rounds, const std::function<double(const SideRound&)>& value) {
    std::vector<double> values;
    for (const SideRound& round : rounds) values.push_back(value(round));
    return medianOf(values);
}

// Where the time goes, side by side: each stage's time summed over the
// reload's three entry points wherever it ran (compiles that run at once
// count each, so the rest may be less than nothing), the median of the
// rounds; "the rest" is what no stage timed: the releases, the creations,
// waits for the helpers and GL. The first frame draws each side's own
// programs: the GLSL of the bare compiles reads no constant and computes
// without the era's rules, so it is quicker than the program's frame.
void printStages(const std::vector<Side>& sides) {
    std::printf(
        "where a reload's time goes (ms, median of the rounds; a stage summed over the three entry points "
        "wherever it ran):\n  %-30s",
        "");
    for (const Side& side : sides) std::printf("%15s", side.name);
    std::printf("\n");
    for (int stage = 0; stage < kReloadStageCount; ++stage) {
        std::printf("  %-30s", reloadStageName(ReloadStage(stage)));
        for (const Side& side : sides)
            std::printf("%15.3f", medianOver(side.rounds, [&](const SideRound& r) { return r.stages.ms[stage]; }));
        std::printf("\n");
    }
    std::printf("  %-30s", "the rest");
    for (const Side& side : sides)
        std::printf("%15.3f", medianOver(side.rounds, [](const SideRound& r) { return r.totalMs - r.stages.total(); }));
    std::printf("\n  %-30s", "reload");
    for (const Side& side : sides)
        std::printf("%15.3f", medianOver(side.rounds, [](const SideRound& r) { return r.totalMs; }));
    std::printf("\n  %-30s", "then its first frame");
    for (const Side& side : sides)
        std::printf("%15.3f", medianOver(side.rounds, [](const SideRound& r) { return r.firstFrameMs; }));
    std::printf("\n");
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
    float largest = 0;
    for (UINT level = 0; level < floorLevels.size(); ++level) {
        std::vector<float> rgba;
        if (!readTextureLevel(layerVolume, level, &rgba) || rgba.size() != floorLevels[level].size() * 4) {
            std::printf("volumes: level %u of the layer's volume could not be read back\n", level);
            return false;
        }
        for (size_t i = 0; i < floorLevels[level].size(); ++i) {
            differing += rgba[i * 4] != floorLevels[level][i];
            largest = std::max(largest, std::fabs(rgba[i * 4] - floorLevels[level][i]));
        }
        texels += floorLevels[level].size();
    }
    std::printf("volumes: %zu of %zu texels differ between the layer's fill and the floor's (by %g at most)\n",
                differing, texels, largest * 65535.0f);
    return differing == 0;
}

// The rounds, each side going first in turn; false when a reload failed.
bool runRounds(const ReloadRunOptions& options, const std::string& source, IDirect3DBaseTexture9* anchor,
               std::vector<Side>& sides) {
    // Both versions once on every side first: the helpers, glslang and, with
    // the cache on, Mesa's cache as a running tovu has them.
    for (int round = -2; round < options.rounds; ++round) {
        std::string edited = editedSource(source, round & 1, !options.shaderCache);
        for (size_t turn = 0; turn < sides.size(); ++turn) {
            Side& side = sides[(size_t(round + 2) + turn) % sides.size()];
            writeTextFile(side.file, edited);
            SideRound timed = timeSide(anchor, side);
            if (timed.totalMs < 0) return false;
            if (round >= 0) side.rounds.push_back(timed);
        }
    }
    return true;
}

void printFigures(const std::vector<Side>& sides) {
    for (const Side& side : sides) {
        std::vector<double> totals;
        for (const SideRound& round : side.rounds) totals.push_back(round.totalMs);
        printRounds(side.name, "ms/reload", totals);
    }
    for (size_t floor = 1; floor < sides.size(); ++floor) {
        std::vector<double> ratios;
        for (size_t i = 0; i < sides[0].rounds.size(); ++i)
            ratios.push_back(sides[0].rounds[i].totalMs / sides[floor].rounds[i].totalMs);
        double r = medianOf(ratios);
        std::printf("ratio reload/%s: %.3f (median of the rounds' ratios; goal %.2f or less: %s)\n", sides[floor].name,
                    r, kGoal, r <= kGoal ? "met" : "NOT met");
    }
    printStages(sides);
}

}  // namespace

int main(int argc, char** argv) {
    ReloadRunOptions options{TOVU_EXAMPLE_SHADER, 15};
    if (!parseReloadRunOptions(argc, argv, &options)) {
        std::fprintf(stderr, "usage: reload_benchmark [--shader FILE] [--rounds N] [--no-shader-cache]\n");
        return 2;
    }
    if (!options.shaderCache) setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    std::string source, why;
    tovu::test::TemporaryDirectory directory;
    std::string editedFile = directory.pathOf("main.fx");
    std::string floorFile = directory.pathOf("floor.fx");
    try {
        source = readTextFile(options.shaderFile);
        writeTextFile(editedFile, editedSource(source, 0, !options.shaderCache));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "reload_benchmark: %s\n", error.what());
        return 1;
    }
    // The workload's own load starts the compile helper and warms both GL
    // and glslang up; its device and targets are the ones every side uses.
    FrameWorkload workload;
    ReloadFloor* floor = nullptr;
    if (openFrameWorkload(editedFile, &workload, &why)) floor = openReloadFloor(workload.noiseTexture, &why);
    if (!floor) {
        std::fprintf(stderr, "reload_benchmark: %s\n", why.c_str());
        closeFrameWorkload(&workload);
        return 1;
    }
    IDirect3DBaseTexture9* anchor = workload.noiseTexture;
    makeTextureDeviceCurrent(anchor);
    std::printf("reload benchmark: %s, %s edited a round, %d rounds, %d usable cores, Mesa shader cache %s\n",
                options.shaderFile.c_str(), options.shaderCache ? "ps_main" : "every entry point", options.rounds,
                usableCores(), options.shaderCache ? "on" : "off");
    std::printf("GL: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::fflush(stdout);

    GlTextureInfo noise{};
    glTextureInfoOf(workload.noiseTexture, &noise);
    LayerReloadSet set;
    std::vector<Side> sides = {
        {"reload",
         editedFile,
         [&](ReloadStageTimes* stages) {
             takeReloadStageTimes();
             bool ok = reloadThroughLayer(workload.device, editedFile, &set, &why);
             *stages = takeReloadStageTimes();
             return ok;
         },
         [&] {
             drawLayerFirstFrame(workload.device, set, workload.sceneTexture, workload.sceneSurface,
                                 workload.backBufferSurface);
         },
         {}},
        {"floor in turn",
         floorFile,
         [&](ReloadStageTimes* stages) { return reloadGlFloor(floor, floorFile, false, stages, &why); },
         [&] { drawGlFloorFirstFrame(floor, noise.name); },
         {}},
        {"floor at once",
         floorFile,
         [&](ReloadStageTimes* stages) { return reloadGlFloor(floor, floorFile, true, stages, &why); },
         [&] { drawGlFloorFirstFrame(floor, noise.name); },
         {}},
    };
    int status = 1;
    if (!runRounds(options, source, anchor, sides)) {
        std::fprintf(stderr, "reload_benchmark: a reload failed: %s\n", why.c_str());
    } else {
        printFigures(sides);
        status = volumesAgree(set.noiseVolume, floor) ? 0 : 1;
    }
    releaseLayerReloadSet(&set);
    closeReloadFloor(floor);
    closeFrameWorkload(&workload);
    return status;
}
