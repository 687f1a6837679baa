#include "gfx/d3dx/compile_ahead.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "gfx/d3dx/compile_lanes.h"
#include "gfx/d3dx/compiles_on_save.h"
#include "gfx/d3dx/hlsl_includes.h"
#include "gfx/gl/gl_api.h"
#include "gfx/gl/vertex_program.h"
#include "win32/common/end_while_busy.h"

namespace {

using Clock = std::chrono::steady_clock;

// How often a wait for a compile looks for the user's Escape or close.
constexpr auto kLookForTheEnd = std::chrono::milliseconds(50);

// A plan lists the entry points that loads of a file asked for, in order;
// more than this is no load of the program's.
constexpr size_t kMaxPlannedEntries = 8;

using PlannedEntry = std::pair<std::string, ShaderProfile>;

struct Plan {
    HlslSource source;  // the file, its macros and options; no text
    int glslVersion = 0;
    std::vector<PlannedEntry> entries;
    std::map<PlannedEntry, std::vector<std::string>> files;  // what each compile read, as last seen
};

struct AheadState {
    std::mutex mutex;
    std::map<std::string, LaneTicket> compiles;  // by compileKey
    std::map<std::string, Plan> plans;           // by planKey
    // Compiles a call is waiting for: a save never drops one, or an editor
    // that saves without pause would drop each before a lane took it up,
    // and the load would wait for good.
    std::set<LaneTicket> awaited;
};

AheadState& state() {
    static AheadState* ahead = new AheadState();
    return *ahead;
}

// What a compile's result depends on besides the texts: the file, the
// macros and the options; and for one compile, its entry point and profile.
std::string planKey(const HlslSource& source) {
    std::string key =
        source.fileName + '\0' + char('0' + source.rowMajorMatrices) + char('0' + source.backwardsCompatible);
    for (const auto& macro : source.macros) key += '\0' + macro.first + '\0' + macro.second;
    return key;
}

std::string compileKey(const HlslSource& source) {
    return planKey(source) + '\1' + source.entryPoint + '\0' + char('0' + int(source.profile));
}

HlslSource sourceOf(const Plan& plan, const PlannedEntry& entry, const std::string& text) {
    HlslSource source = plan.source;
    source.entryPoint = entry.first;
    source.profile = entry.second;
    source.text = text;
    return source;
}

// Adds the entry point to its file's plan.
Plan& planWith(AheadState& ahead, const HlslSource& source, int glslVersion) {
    Plan& plan = ahead.plans[planKey(source)];
    plan.source = source;
    plan.source.text.clear();
    plan.glslVersion = glslVersion;
    PlannedEntry entry(source.entryPoint, source.profile);
    if (std::find(plan.entries.begin(), plan.entries.end(), entry) == plan.entries.end() &&
        plan.entries.size() < kMaxPlannedEntries)
        plan.entries.push_back(entry);
    return plan;
}

// The compile of source as its text reads now: the one already started or
// kept, or one started now.
LaneTicket compileOf(AheadState& ahead, const HlslSource& source, int glslVersion) {
    LaneTicket& ticket = ahead.compiles[compileKey(source)];
    if (ticket && laneCompileText(ticket) == source.text) return ticket;
    if (ticket) dropLaneCompile(ticket);
    ticket = queueLaneCompile(source, glslVersion);
    return ticket;
}

// Every include the compile read, read again: the same answer, name and
// text? *files then gets what a compile now would note.
bool includesReadTheSame(const LaneCompile& compile, std::vector<std::string>* files) {
    IncludeSession session(nullptr, compile.source.fileName);
    IncludeSource disk = session.source();
    for (const IncludeRead& read : compile.includes) {
        IncludeFile file;
        bool found = disk(read.kind, read.requested, read.includer, &file);
        if (found != read.found || file.name != read.file.name || file.text != read.file.text ||
            file.error != read.file.error)
            return false;
    }
    *files = session.filesOnDisk();
    return true;
}

// After a save: every planned compile whose files no longer read as it read
// them starts again on what they read now.
void compileAfterSave() {
    AheadState& ahead = state();
    std::lock_guard<std::mutex> lock(ahead.mutex);
    for (const auto& [key, plan] : ahead.plans) {
        std::string text, error;
        if (!readSourceFile(plan.source.fileName, &text, &error)) continue;
        for (const PlannedEntry& entry : plan.entries) {
            HlslSource source = sourceOf(plan, entry, text);
            LaneTicket& ticket = ahead.compiles[compileKey(source)];
            std::vector<std::string> files;
            bool current = ticket && laneCompileText(ticket) == text &&
                           (!laneCompileDone(ticket) || includesReadTheSame(awaitLaneCompile(ticket), &files));
            if (current || ahead.awaited.count(ticket)) continue;
            if (ticket) dropLaneCompile(ticket);
            ticket = queueLaneCompile(source, plan.glslVersion);
        }
    }
}

// Saves of what the plans' compiles read start them again.
void watchPlannedFiles(const AheadState& ahead) {
    std::set<std::string> files;
    for (const auto& [key, plan] : ahead.plans)
        for (const auto& [entry, read] : plan.files) files.insert(read.begin(), read.end());
    startCompilesOnSave(std::vector<std::string>(files.begin(), files.end()), compileAfterSave);
}

// The GLSL version of the device whose context is current on this thread,
// which will take the byte code; 0 without a context (GL then answers
// nothing).
int currentDeviceGlslVersion() {
    GLint major = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    return major >= 3 ? glslVersionOfCurrentContext() : 0;
}

// The compile's result, if it is what a compile at a call made at `called`
// would give; *filesOnDisk then gets what that compile would note.
bool takeable(const LaneCompile& compile, Clock::time_point called, std::vector<std::string>* filesOnDisk) {
    // A compile that began within the call read its includes as a compile
    // at the call reads them. An earlier one must still read the same, and
    // may only have failed for the helper's sake if the call waited for it
    // to.
    if (compile.started >= called) {
        *filesOnDisk = compile.filesOnDisk;
        return true;
    }
    return (compile.answered || compile.finished >= called) && includesReadTheSame(compile, filesOnDisk);
}

// The compile's result. The calling thread is held meanwhile, its window
// messages unread: when the user asks to end, every compile is cut short
// (its helper killed) instead of running to its end or its time limit.
const LaneCompile& awaitUnlessEnding(const LaneTicket& ticket) {
    while (!awaitLaneCompileFor(ticket, kLookForTheEnd)) {
        if (!endAskedWhileBusy()) continue;
        cutLaneCompilesShort();
        break;
    }
    return awaitLaneCompile(ticket);
}

}  // namespace

HlslCompileResult compileAhead(const HlslSource& source, std::vector<std::string>* filesOnDisk) {
    AheadState& ahead = state();
    Clock::time_point called = Clock::now();
    int glslVersion = currentDeviceGlslVersion();
    PlannedEntry self(source.entryPoint, source.profile);
    LaneTicket ticket;
    {
        std::lock_guard<std::mutex> lock(ahead.mutex);
        Plan& plan = planWith(ahead, source, glslVersion);
        prepareCompileLanes(plan.entries.size());
        ticket = compileOf(ahead, source, glslVersion);
        ahead.awaited.insert(ticket);
        for (const PlannedEntry& entry : plan.entries)
            if (entry != self) compileOf(ahead, sourceOf(plan, entry, source.text), glslVersion);
    }
    for (;;) {
        const LaneCompile& compile = awaitUnlessEnding(ticket);
        std::lock_guard<std::mutex> lock(ahead.mutex);
        ahead.awaited.erase(ticket);
        if (takeable(compile, called, filesOnDisk)) {
            ahead.plans[planKey(source)].files[self] = *filesOnDisk;
            watchPlannedFiles(ahead);
            return compile.result;
        }
        // Compiled again within this call, on the text the call read.
        called = Clock::now();
        ticket = queueLaneCompile(source, glslVersion);
        ahead.compiles[compileKey(source)] = ticket;
        ahead.awaited.insert(ticket);
    }
}
