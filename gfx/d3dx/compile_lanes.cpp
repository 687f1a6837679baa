#include "gfx/d3dx/compile_lanes.h"

#include <signal.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

#include "gfx/d3dx/compile_worker.h"
#include "gfx/d3dx/hlsl_includes.h"
#include "gfx/shader_code/kept_translations.h"

// The program's load asks for three entry points: three lanes let them all
// run at once, and more would only share the same cores.
constexpr size_t kMaxLanes = 3;

struct LaneJob {
    LaneCompile compile;
    bool done = false;
};

namespace {

struct Lane {
    WorkerProcess worker;
    std::thread thread;
    bool busy = true;  // starting its helper, or compiling
};

// NOTE: never destroyed: the lanes' threads may be in a compile while the
// process ends; stopLanes ends them first.
struct LanePool {
    std::mutex mutex;
    std::condition_variable queued, finished;
    std::deque<LaneTicket> queue;
    std::vector<std::unique_ptr<Lane>> lanes;
    bool stopping = false;
    bool cutShort = false;
};

LanePool& pool() {
    static LanePool* lanes = new LanePool();
    return *lanes;
}

// The includes of one compile from disk, as the program's own compile reads
// them, each kept as it was read.
IncludeSource recordingIncludes(IncludeSession* session, std::vector<IncludeRead>* reads) {
    IncludeSource disk = session->source();
    return
        [disk, reads](IncludeKind kind, const std::string& requested, const std::string& includer, IncludeFile* out) {
            IncludeRead read{kind, requested, includer, false, {}};
            read.found = disk(kind, requested, includer, &read.file);
            reads->push_back(read);
            *out = read.file;
            return read.found;
        };
}

// What the device and the texture shader will translate the byte code to,
// kept for them: a pixel shader at the device's version; a texture shader
// also at the highest, where its creation checks it.
void translateAhead(const LaneCompile& compile) {
    ShaderContainerView view;
    if (!readShaderContainer(compile.result.container.data(), &view)) return;
    GlslShader glsl;
    std::string message;
    if (view.profile == ShaderProfile::tx_1_0) translateToGlslKept(view, &glsl, &message, kHighestGlslVersion);
    if (compile.deviceGlslVersion > 0) translateToGlslKept(view, &glsl, &message, compile.deviceGlslVersion);
}

void compileOn(Lane& lane, LaneJob& job) {
    LaneCompile& compile = job.compile;
    compile.started = std::chrono::steady_clock::now();
    IncludeSession session(nullptr, compile.source.fileName);
    compile.result = compileIsolatedOn(&lane.worker, compile.source, recordingIncludes(&session, &compile.includes),
                                       &compile.answered);
    compile.filesOnDisk = session.filesOnDisk();
    if (compile.result.ok) translateAhead(compile);
    compile.finished = std::chrono::steady_clock::now();
}

void serveLane(Lane* lane) {
    LanePool& lanes = pool();
    startCompileHelper(&lane->worker);
    std::unique_lock<std::mutex> lock(lanes.mutex);
    for (;;) {
        lane->busy = false;
        lanes.queued.wait(lock, [&] { return lanes.stopping || !lanes.queue.empty(); });
        if (lanes.stopping) return;
        LaneTicket job = lanes.queue.front();
        lanes.queue.pop_front();
        lane->busy = true;
        lock.unlock();
        compileOn(*lane, *job);
        lock.lock();
        job->done = true;
        lanes.finished.notify_all();
    }
}

// Called with the pool locked.
void killBusyHelpers(LanePool& lanes) {
    for (const auto& lane : lanes.lanes)
        if (lane->busy && lane->worker.pid > 0) kill(lane->worker.pid, SIGKILL);
}

// At the end of the process: a compile still running is cut short (its
// helper killed), so that no lane outlives what it uses.
void stopLanes() {
    LanePool& lanes = pool();
    stopStartingCompileHelpers();
    {
        std::lock_guard<std::mutex> lock(lanes.mutex);
        lanes.stopping = true;
        killBusyHelpers(lanes);
    }
    lanes.queued.notify_all();
    for (const auto& lane : lanes.lanes) lane->thread.join();
}

// Called with the pool locked.
void addLanesUpTo(LanePool& lanes, size_t count) {
    if (lanes.stopping) return;
    count = std::min(count, kMaxLanes);
    if (lanes.lanes.empty() && count > 0) std::atexit(stopLanes);
    while (lanes.lanes.size() < count) {
        lanes.lanes.push_back(std::make_unique<Lane>());
        Lane* lane = lanes.lanes.back().get();
        lane->thread = std::thread(serveLane, lane);
    }
}

size_t idleLanes(const LanePool& lanes) {
    size_t idle = 0;
    for (const auto& lane : lanes.lanes) idle += lane->busy ? 0 : 1;
    return idle;
}

}  // namespace

LaneTicket queueLaneCompile(const HlslSource& source, int deviceGlslVersion) {
    LanePool& lanes = pool();
    auto job = std::make_shared<LaneJob>();
    job->compile.source = source;
    job->compile.deviceGlslVersion = deviceGlslVersion;
    std::lock_guard<std::mutex> lock(lanes.mutex);
    if (idleLanes(lanes) < lanes.queue.size() + 1) addLanesUpTo(lanes, lanes.lanes.size() + 1);
    lanes.queue.push_back(job);
    lanes.queued.notify_one();
    return job;
}

const std::string& laneCompileText(const LaneTicket& ticket) { return ticket->compile.source.text; }

const LaneCompile& awaitLaneCompile(const LaneTicket& ticket) {
    LanePool& lanes = pool();
    std::unique_lock<std::mutex> lock(lanes.mutex);
    auto queued = std::find(lanes.queue.begin(), lanes.queue.end(), ticket);
    if (queued != lanes.queue.end()) {
        lanes.queue.erase(queued);
        lanes.queue.push_front(ticket);
    }
    lanes.finished.wait(lock, [&] { return ticket->done; });
    return ticket->compile;
}

bool awaitLaneCompileFor(const LaneTicket& ticket, std::chrono::milliseconds wait) {
    LanePool& lanes = pool();
    std::unique_lock<std::mutex> lock(lanes.mutex);
    return lanes.finished.wait_for(lock, wait, [&] { return ticket->done; });
}

bool laneCompileDone(const LaneTicket& ticket) {
    std::lock_guard<std::mutex> lock(pool().mutex);
    return ticket->done;
}

void dropLaneCompile(const LaneTicket& ticket) {
    LanePool& lanes = pool();
    std::lock_guard<std::mutex> lock(lanes.mutex);
    auto queued = std::find(lanes.queue.begin(), lanes.queue.end(), ticket);
    if (queued == lanes.queue.end()) return;
    lanes.queue.erase(queued);
    ticket->done = true;
    lanes.finished.notify_all();
}

void prepareCompileLanes(size_t count) {
    LanePool& lanes = pool();
    std::lock_guard<std::mutex> lock(lanes.mutex);
    addLanesUpTo(lanes, count);
}

void cutLaneCompilesShort() {
    LanePool& lanes = pool();
    stopStartingCompileHelpers();
    std::lock_guard<std::mutex> lock(lanes.mutex);
    if (lanes.cutShort) return;  // a helper killed then may be reaped by now
    lanes.cutShort = true;
    // The idle ones too: a compile still queued would otherwise run whole
    // on the first helper free.
    for (const auto& lane : lanes.lanes)
        if (lane->worker.pid > 0) kill(lane->worker.pid, SIGKILL);
}
