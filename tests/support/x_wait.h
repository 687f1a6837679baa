// Bounded waiting for tests: poll a condition until it holds or time is up.
#pragma once

#include <chrono>
#include <thread>

namespace tovu::test {

// Polls every few milliseconds; returns the condition's last value.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace tovu::test
