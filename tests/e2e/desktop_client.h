// The test's own connection to the X server: what a user and the rest of the
// desktop do to tovu's window (tests/support/x_client.h), with whole-window
// screenshots read as the fixtures' colours.
#pragma once

#include <chrono>
#include <string>

#include "tests/e2e/shader_fixtures.h"
#include "tests/support/x_client.h"

namespace tovu::test {

struct Screenshot : RgbImage {
    Rgb at(int x, int y) const {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
    // Binary PPM: what `convert shot.ppm shot.png` turns into a picture.
    void save(const std::string& path) const { savePpm(path); }
};

class DesktopClient : public XClient {
public:
    using XClient::capture;
    // The whole window; throws when it is gone.
    Screenshot capture(unsigned long window);

    // A key pressed as a hand presses it: down for a while (a tap is about
    // 100 ms, several frames), released, then up for as long again.
    void pressFor(const char* keysym, std::chrono::milliseconds down);
};

}  // namespace tovu::test
