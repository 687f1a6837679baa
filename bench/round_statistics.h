// What the benchmarks report of their rounds: the median, which one round
// disturbed by the rest of the machine does not move.
#pragma once

#include <algorithm>
#include <cstdio>
#include <vector>

inline double medianOf(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// One side's line: the median of its rounds, and their spread.
inline void printRounds(const char* name, const char* unit, const std::vector<double>& ms) {
    if (ms.empty()) return;
    std::printf("%-20s %8.3f %s  (median of rounds; min %.3f, max %.3f)\n", name, medianOf(ms), unit,
                *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()));
}
