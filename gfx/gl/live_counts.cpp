#include "gfx/gl/live_counts.h"

#include <atomic>

namespace {
std::atomic<long> gGlObjects{0};
std::atomic<long> gInterfaces{0};
}  // namespace

LiveCounts liveCounts() { return {gGlObjects.load(), gInterfaces.load()}; }
void countGlObjects(long delta) { gGlObjects += delta; }
void countInterfaces(long delta) { gInterfaces += delta; }
