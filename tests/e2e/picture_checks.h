// What the tests look for in a capture of tovu's 1280x1024 client area.
#pragma once

#include <cstdlib>
#include <functional>
#include <set>

#include "tests/e2e/desktop_client.h"

namespace tovu::test {

constexpr int kWidth = 1280;
constexpr int kHeight = 1024;

inline bool near(const Rgb& a, const Rgb& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// A grid of pixels over the whole picture, its last row and column included.
inline void forSamplePoints(const std::function<void(int, int)>& visit) {
    for (int y = 0;; y += 47) {
        int row = y < kHeight ? y : kHeight - 1;
        for (int x = 0;; x += 61) {
            visit(x < kWidth ? x : kWidth - 1, row);
            if (x >= kWidth - 1) break;
        }
        if (y >= kHeight - 1) break;
    }
}

inline bool hasClientSize(const Screenshot& shot) { return shot.width == kWidth && shot.height == kHeight; }

inline bool showsEverywhere(const Screenshot& shot, const std::function<Rgb(int, int)>& expected, int tolerance = 1) {
    if (!hasClientSize(shot)) return false;
    bool all = true;
    forSamplePoints([&](int x, int y) { all = all && near(shot.at(x, y), expected(x, y), tolerance); });
    return all;
}

inline bool isBlack(const Screenshot& shot) {
    return showsEverywhere(
        shot,
        [](int, int) {
            return Rgb{0, 0, 0};
        },
        0);
}

// The noise texture stretched over the screen, sampled without filtering:
// every pixel equals the centre pixel of its texel's block, and the blocks
// differ (a flat picture is not blocky noise).
inline bool isBlockyNoise(const Screenshot& shot, int blockWidth, int blockHeight) {
    if (!hasClientSize(shot)) return false;
    std::set<int> distinct;
    for (int y : {3, 500, kHeight - 2}) {
        int centreY = y / blockHeight * blockHeight + blockHeight / 2;
        for (int x = 0; x < kWidth; ++x) {
            Rgb centre = shot.at(x / blockWidth * blockWidth + blockWidth / 2, centreY);
            if (!near(shot.at(x, y), centre, 0)) return false;
            distinct.insert(centre.r << 16 | centre.g << 8 | centre.b);
        }
    }
    return distinct.size() > 100;
}

// The same, filtered: neighbours never jump by more than a block's share of
// the difference between two texels, yet the row spans a wide range.
inline bool isSmoothNoise(const Screenshot& shot, int blockWidth) {
    if (!hasClientSize(shot)) return false;
    const int largestStep = 256 / blockWidth + 4;
    int low = 255, high = 0;
    for (int y : {3, 500, kHeight - 2}) {
        for (int x = 1; x < kWidth; ++x) {
            Rgb a = shot.at(x - 1, y), b = shot.at(x, y);
            if (!near(a, b, largestStep)) return false;
            low = std::min(low, b.r);
            high = std::max(high, b.r);
        }
    }
    return high - low > 128;
}

}  // namespace tovu::test
