// Compiles that run at the same time: a few lanes, each a thread with a
// compile helper of its own, take compiles from one queue in the order they
// came. A compile's includes are served from disk in its lane, and what each
// include read is kept with the result, so that whoever takes the result
// later can tell whether the files still read the same. The lanes' helpers
// are those of compile_worker.h, with its limits and its messages.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "gfx/hlsl/compile_pipeline.h"

// One include as the compile asked for it, and what it got.
struct IncludeRead {
    IncludeKind kind = IncludeKind::local;
    std::string requested, includer;
    bool found = false;
    IncludeFile file;
};

struct LaneCompile {
    HlslSource source;
    // The GLSL version of the device that will take the byte code, 0 when
    // none is known: the lane translates for it, for the device to find.
    int deviceGlslVersion = 0;
    // Set by the lane, once done.
    HlslCompileResult result;
    std::vector<IncludeRead> includes;
    // The helper's compile finished and answered: not a helper that could
    // not start, crashed, ran out of memory or out of time.
    bool answered = false;
    std::chrono::steady_clock::time_point started, finished;
    // What the compile read or looked for on disk, the main file first.
    std::vector<std::string> filesOnDisk;
};

struct LaneJob;
using LaneTicket = std::shared_ptr<LaneJob>;

// Queues the compile of source; its text is the one compiled.
LaneTicket queueLaneCompile(const HlslSource& source, int deviceGlslVersion);
// The text the compile compiles; it never changes.
const std::string& laneCompileText(const LaneTicket& ticket);
// Waits until the compile has run (a queued one runs first if need be).
const LaneCompile& awaitLaneCompile(const LaneTicket& ticket);
// The same for at most `wait`; false when the compile has not run by then.
bool awaitLaneCompileFor(const LaneTicket& ticket, std::chrono::milliseconds wait);
bool laneCompileDone(const LaneTicket& ticket);
// A queued compile that no lane has taken yet is dropped (it counts as done,
// with no result); one that runs runs to its end, unheard.
void dropLaneCompile(const LaneTicket& ticket);

// Keeps this many lanes (at most a few) with their helpers started, so that
// compiles that come together find them ready.
void prepareCompileLanes(size_t count);

// The process is ending: every compile that runs is cut short (its helper
// killed) and no helper is started again.
void cutLaneCompilesShort();
