// The test's own connection to the X server: what a user and the rest of the
// desktop do to tovu's window. Keys go through XTest, as from a keyboard, so
// they reach the program by the same road as real ones.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/e2e/shader_fixtures.h"

struct _XDisplay;

namespace tovu::test {

struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // row by row from the top, three bytes a pixel

    Rgb at(int x, int y) const {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
    // Binary PPM: what `convert shot.ppm shot.png` turns into a picture.
    void save(const std::string& path) const;
};

class DesktopClient {
public:
    // Throws std::runtime_error when no display can be opened.
    DesktopClient();
    ~DesktopClient();
    DesktopClient(const DesktopClient&) = delete;
    DesktopClient& operator=(const DesktopClient&) = delete;

    // The top-level window with this title, or 0 when none is mapped within
    // the timeout.
    unsigned long waitForWindow(const std::string& title, std::chrono::milliseconds timeout);
    bool windowExists(unsigned long window);

    void pressKey(const char* keysym);
    void releaseKey(const char* keysym);
    void tapKey(const char* keysym);

    // Maps a small window of this client and gives it the keyboard focus, as
    // an editor beside tovu would have it.
    void focusOwnWindow();
    void focus(unsigned long window);

    // The close button: WM_DELETE_WINDOW, as a window manager sends it.
    void requestClose(unsigned long window);
    // Another client destroys the window, as xkill would.
    void destroy(unsigned long window);

    // Throws when the window cannot be read.
    Screenshot capture(unsigned long window);

private:
    _XDisplay* display_ = nullptr;
    unsigned long ownWindow_ = 0;
};

}  // namespace tovu::test
