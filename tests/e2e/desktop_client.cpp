#include "tests/e2e/desktop_client.h"

#include <stdexcept>
#include <thread>

namespace tovu::test {

Screenshot DesktopClient::capture(unsigned long window) {
    WindowGeometry g = geometry(window);
    if (g.width == 0 || g.height == 0) throw std::runtime_error("the window is gone");
    Screenshot shot;
    static_cast<RgbImage&>(shot) = capture(window, 0, 0, g.width, g.height);
    return shot;
}

void DesktopClient::pressFor(const char* keysym, std::chrono::milliseconds down) {
    pressKey(keysym);
    std::this_thread::sleep_for(down);
    releaseKey(keysym);
    std::this_thread::sleep_for(down);
}

}  // namespace tovu::test
