// The clock, Sleep and the debugger output.
#include <gtest/gtest.h>
#include <time.h>

#include <chrono>
#include <cstdint>

#include "win32/win32.h"

namespace tovu::test {
namespace {

uint32_t monotonicMilliseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(uint64_t(now.tv_sec) * 1000 + uint64_t(now.tv_nsec) / 1000000);
}

TEST(System, TimeGetTimeIsMonotonicMillisecondsTruncatedTo32Bits) {
    uint32_t before = monotonicMilliseconds();
    DWORD t = timeGetTime();
    uint32_t after = monotonicMilliseconds();
    EXPECT_LE(uint32_t(t - before), uint32_t(after - before));
}

TEST(System, SleepWaitsAtLeastTheTimeGiven) {
    for (DWORD ms : {0u, 1u, 25u}) {
        auto start = std::chrono::steady_clock::now();
        DWORD clockStart = timeGetTime();
        Sleep(ms);
        auto slept = std::chrono::steady_clock::now() - start;
        EXPECT_GE(slept, std::chrono::milliseconds(ms)) << ms;
        EXPECT_GE(timeGetTime() - clockStart, ms) << ms;
    }
}

TEST(System, OutputDebugStringWritesOneLineToStandardError) {
    testing::internal::CaptureStderr();
    OutputDebugStringA("ERROR : Can't Create Window");
    OutputDebugStringA("");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR : Can't Create Window\n\n");
}

}  // namespace
}  // namespace tovu::test
