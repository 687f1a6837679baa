// A second connection to the X server for tests: it plays the user (keys
// through XTest), other applications (a window of its own that takes the
// focus) and the window manager (close requests), and looks at windows from
// outside. Every wait is bounded.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/x_wait.h"

struct _XDisplay;

namespace tovu::test {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // row by row from the top, three bytes a pixel

    // Binary PPM, which any image viewer (or `convert x.ppm x.png`) reads.
    bool savePpm(const std::string& path) const;
};

struct WindowGeometry {
    int x = 0;  // relative to the root window
    int y = 0;
    int width = 0;
    int height = 0;
};

class XClient {
public:
    // Throws std::runtime_error when no display can be opened.
    XClient();
    ~XClient();
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;

    _XDisplay* display() const { return display_; }

    // A mapped top-level window with this title (WM_NAME), or 0 when none
    // appears within the timeout.
    unsigned long waitForWindow(const std::string& title, std::chrono::milliseconds timeout);
    bool windowExists(unsigned long window);
    WindowGeometry geometry(unsigned long window);
    // A property as bytes (8-bit) or as longs (32-bit); empty when absent.
    std::string textProperty(unsigned long window, const char* property);
    std::vector<long> longProperty(unsigned long window, const char* property);

    // Keys by keysym name ("F5", "Escape", "a", "Alt_L"), as from a keyboard.
    // Throws when the keyboard has no such key.
    void pressKey(const char* keysym);
    void releaseKey(const char* keysym);
    void tapKey(const char* keysym);

    // Maps a small window of this client and gives it the keyboard focus,
    // as an editor beside the program would have it; returns it.
    unsigned long focusOwnWindow();
    void focus(unsigned long window);
    unsigned long focusedWindow();

    // What a window manager sends when its close button is pressed.
    void requestClose(unsigned long window);
    // What a window manager sends to see whether the program behind a window
    // still answers (_NET_WM_PING); true when the answer comes back to the
    // root window within the timeout.
    bool answersPing(unsigned long window, std::chrono::milliseconds timeout);
    // Another client destroys the window, as xkill would.
    void destroy(unsigned long window);
    // Resizes the window as a user dragging its border would (with no
    // window manager, the request goes straight to the server).
    void resize(unsigned long window, int width, int height);

    // The pixels of a region of the window; throws when it cannot be read.
    RgbImage capture(unsigned long window, int x, int y, int width, int height);

private:
    unsigned keycodeOf(const char* keysym);
    void fakeKey(const char* keysym, bool press);

    _XDisplay* display_ = nullptr;
    unsigned long ownWindow_ = 0;
};

}  // namespace tovu::test
