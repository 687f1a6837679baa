#include "gfx/d3dx/compile_worker.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>

#include <linux/sockios.h>

#include <atomic>
#include <cstring>
#include <optional>
#include <string>

#include "gfx/common/reload_stages.h"
#include "gfx/d3dx/compile_worker_channel.h"
#include "gfx/hlsl/compile_worker_protocol.h"
#include "gfx/hlsl/messages.h"

namespace {

// One deadline for the whole exchange of a compile: the request, every
// include asked for and served, the answer.
constexpr int kCompileTimeLimitMs = 10000;
// A helper that closed its end is ending: time for it to be gone by itself,
// so that what ended it is its own doing, not tovu's kill.
constexpr int kEndingGraceMs = 1000;
// What a helper holds after a compile stays held for good (the allocator
// keeps freed memory): past this it is replaced, quietly, before the next.
constexpr long kRestartAboveMb = 256;

std::string includeReply(const std::string& body, const IncludeSource& includes) {
    FrameReader reader(body);
    IncludeKind kind = reader.u32() == uint32_t(IncludeKind::system) ? IncludeKind::system : IncludeKind::local;
    std::string requested = reader.text();
    std::string includerName = reader.text();
    IncludeFile file;
    bool found = reader.ok() && includes && includes(kind, requested, includerName, &file);
    FrameWriter reply;
    reply.u32(found ? 1 : 0);
    reply.text(file.name);
    reply.text(file.text);
    reply.text(file.error);
    return reply.bytes();
}

// How an exchange ended, with what the program saw of the helper then.
struct Exchange {
    ChannelFault fault = ChannelFault::none;
    size_t partialBytes = 0;
    bool stopped = false;      // held by a signal when the deadline passed
    bool unreadBytes = false;  // part of the request was still in the socket
};

Exchange converse(const WorkerProcess& worker, const HlslSource& source, const IncludeSource& includes,
                  HlslCompileResult* result) {
    WorkerChannel channel(worker.socket, monotonicMs() + kCompileTimeLimitMs);
    Exchange exchange;
    bool ok = channel.send(WorkerFrame::compile, encodeSource(source));
    for (;;) {
        WorkerFrame type;
        std::string body;
        if (!ok || !channel.receive(&type, &body)) break;
        if (type == WorkerFrame::result) {
            if (decodeResult(body, result)) return exchange;
            exchange.fault = ChannelFault::notProtocol;
            return exchange;
        }
        if (type != WorkerFrame::include) {
            exchange.fault = ChannelFault::notProtocol;
            return exchange;
        }
        ok = channel.send(WorkerFrame::includeReply, includeReply(body, includes));
    }
    exchange.fault = channel.fault();
    exchange.partialBytes = channel.partialBytes();
    if (exchange.fault == ChannelFault::deadlineWriting || exchange.fault == ChannelFault::deadlineReading) {
        exchange.stopped = workerIsStopped(worker.pid);
        int queued = 0;
        exchange.unreadBytes = ioctl(worker.socket, SIOCOUTQ, &queued) == 0 && queued > 0;
    }
    return exchange;
}

HlslCompileResult failure(const HlslSource& source, const std::string& text) {
    CompileMessages messages;
    messages.error(source.fileName, 1, 1, text);
    HlslCompileResult result;
    result.messages = formatCompileMessages(messages);
    return result;
}

std::string signalName(int status) {
    return "signal " + std::to_string(WTERMSIG(status)) + ", " + strsignal(WTERMSIG(status));
}

const std::string kSeconds = std::to_string(kCompileTimeLimitMs / 1000) + " s";

// Who did not answer, and how: the compiler (a long compile, a crash, its
// memory), or the helper process around it (stopped, silent, speaking
// something else, ending without a word). A helper that tovu had to end is
// never said to have died of tovu's own kill.
std::string whatHappened(const Exchange& exchange, const WorkerEnding& ending) {
    const std::string endedIt = "; tovu ended it";
    switch (exchange.fault) {
    case ChannelFault::deadlineWriting:
    case ChannelFault::deadlineReading:
        if (exchange.stopped)
            return "the compile helper was stopped by a signal and did not answer within " + kSeconds + endedIt;
        if (exchange.partialBytes > 0)
            return "the compile helper sent " + std::to_string(exchange.partialBytes) +
                   " bytes of an answer and then nothing within " + kSeconds + endedIt;
        if (exchange.unreadBytes || exchange.fault == ChannelFault::deadlineWriting)
            return "the compile helper did not read the compile request within " + kSeconds + endedIt;
        return "the compiler did not finish within " + kSeconds + " and was stopped";
    case ChannelFault::notProtocol:
        return "the compile helper answered with something that is not a compile answer" + endedIt;
    default: break;
    }
    if (ending.endedByUs) return "the compile helper closed its end without answering" + endedIt;
    if (WIFSIGNALED(ending.status)) return "the compiler crashed on this file (" + signalName(ending.status) + ")";
    if (WEXITSTATUS(ending.status) == kWorkerSanitizerFaultExit)
        return "the compiler crashed on this file (a fault its sanitizer caught)";
    if (WEXITSTATUS(ending.status) == kWorkerOutOfMemoryExit)
        return "the compiler ran out of memory (limit " + std::to_string(kWorkerMemoryLimitMb / 1024) + " GB)";
    return "the compile helper ended (exit status " + std::to_string(WEXITSTATUS(ending.status)) +
           ") without answering";
}

void restartIfGrown(WorkerProcess* worker) {
    long residentMb = workerResidentMb(worker->pid);
    if (residentMb > kRestartAboveMb) endWorkerProcess(worker, 0);
}

// The exchange is the helper's round trip but for the compile the helper
// timed itself, whose stages it tells.
void countStages(const HlslCompileResult& result) {
    ReloadStageTimes times = result.stageTimes;
    times[ReloadStage::helperRoundTrip] -= result.compileMs;
    addReloadStageTimes(times);
}

WorkerProcess worker;
std::atomic<bool> helpersStopped{false};
const char* const kCutShort = "the compile was cut short: tovu is ending";

}  // namespace

void stopStartingCompileHelpers() { helpersStopped = true; }

HlslCompileResult compileIsolated(const HlslSource& source, const IncludeSource& includes) {
    return compileIsolatedOn(&worker, source, includes, nullptr);
}

std::string startCompileHelper(WorkerProcess* worker) {
    forgetWorkerIfDead(worker);
    if (worker->pid >= 0) return "";
    return helpersStopped ? kCutShort : startWorkerProcess(worker);
}

HlslCompileResult compileIsolatedOn(WorkerProcess* worker, const HlslSource& source, const IncludeSource& includes,
                                    bool* answered) {
    if (answered) *answered = false;
    forgetWorkerIfDead(worker);
    for (bool retried = false;; retried = true) {
        bool fresh = worker->pid < 0;
        if (fresh) {
            std::string why = startCompileHelper(worker);
            if (!why.empty()) return failure(source, why);
        }
        HlslCompileResult result;
        std::optional<ReloadStageTimer> roundTrip(std::in_place, ReloadStage::helperRoundTrip);
        Exchange exchange = converse(*worker, source, includes, &result);
        roundTrip.reset();
        if (exchange.fault == ChannelFault::none) {
            countStages(result);
            restartIfGrown(worker);
            if (answered) *answered = true;
            return result;
        }
        bool closed = exchange.fault == ChannelFault::peerClosed;
        WorkerEnding ending = endWorkerProcess(worker, closed ? kEndingGraceMs : 0);
        // Its helper was killed by tovu, which is ending: not the file's doing.
        if (helpersStopped) return failure(source, kCutShort);
        // A helper that had served compiles before may have died between
        // two of them: the file gets one fresh helper before it is blamed.
        if (closed && !fresh && !retried) continue;
        return failure(source, whatHappened(exchange, ending));
    }
}
