// What the benchmarks report of their rounds: the median, which one round
// disturbed by the rest of the machine does not move.
#pragma once

#include <algorithm>
#include <vector>

inline double medianOf(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}
