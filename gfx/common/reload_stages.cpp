#include "gfx/common/reload_stages.h"

#include <chrono>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

std::mutex totalsMutex;
ReloadStageTimes totals;

// The stage this thread is timing now, and since when it has been.
struct RunningStage {
    int stage = -1;
    Clock::time_point since;
};
thread_local RunningStage running;

void creditRunning(Clock::time_point now) {
    if (running.stage < 0) return;
    std::lock_guard<std::mutex> lock(totalsMutex);
    totals.ms[running.stage] += std::chrono::duration<double, std::milli>(now - running.since).count();
}

}  // namespace

void ReloadStageTimes::add(const ReloadStageTimes& other) {
    for (int i = 0; i < kReloadStageCount; ++i) ms[i] += other.ms[i];
}

double ReloadStageTimes::total() const {
    double sum = 0;
    for (double value : ms) sum += value;
    return sum;
}

const char* reloadStageName(ReloadStage stage) {
    static const char* const names[kReloadStageCount] = {
        "reading the files",   "pre-pass and checks",  "glslang",
        "SPIR-V passes",       "translation to GLSL",  "helper's round trip",
        "GL compile and link", "texture shader, fills"};
    return names[int(stage)];
}

void addReloadStageTimes(const ReloadStageTimes& times) {
    std::lock_guard<std::mutex> lock(totalsMutex);
    totals.add(times);
}

ReloadStageTimes takeReloadStageTimes() {
    std::lock_guard<std::mutex> lock(totalsMutex);
    ReloadStageTimes taken = totals;
    totals = ReloadStageTimes{};
    return taken;
}

ReloadStageTimer::ReloadStageTimer(ReloadStage stage) : outer_(running.stage) {
    Clock::time_point now = Clock::now();
    creditRunning(now);
    running = RunningStage{int(stage), now};
}

ReloadStageTimer::~ReloadStageTimer() {
    Clock::time_point now = Clock::now();
    creditRunning(now);
    running = RunningStage{outer_, now};
}
