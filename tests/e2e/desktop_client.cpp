#include "tests/e2e/desktop_client.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <stdexcept>
#include <thread>

namespace tovu::test {

namespace {

// A window that vanishes between two requests is normal here (the program
// under test may end at any time): note the error instead of exiting.
int lastXError = 0;
int noteXError(Display*, XErrorEvent* event) {
    lastXError = event->error_code;
    return 0;
}

std::string titleOf(Display* display, Window window) {
    char* name = nullptr;
    std::string title;
    if (XFetchName(display, window, &name) && name) {
        title = name;
        XFree(name);
        return title;
    }
    Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, netName, 0, 256, False, utf8, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
        title.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return title;
}

bool isViewable(Display* display, Window window) {
    XWindowAttributes attributes;
    lastXError = 0;
    return XGetWindowAttributes(display, window, &attributes) && lastXError == 0 &&
           attributes.map_state == IsViewable;
}

unsigned int shift(unsigned long mask) {
    unsigned int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

}  // namespace

void Screenshot::save(const std::string& path) const {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return;
    std::fprintf(file, "P6\n%d %d\n255\n", width, height);
    std::fwrite(rgb.data(), 1, rgb.size(), file);
    std::fclose(file);
}

DesktopClient::DesktopClient() {
    display_ = XOpenDisplay(nullptr);
    if (!display_) throw std::runtime_error("cannot open the X display");
    XSetErrorHandler(noteXError);
    int event, error, major, minor;
    if (!XTestQueryExtension(display_, &event, &error, &major, &minor))
        throw std::runtime_error("the X server has no XTest");
}

DesktopClient::~DesktopClient() {
    if (display_) XCloseDisplay(display_);
}

unsigned long DesktopClient::waitForWindow(const std::string& title, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        Window root, parent;
        Window* children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count && !found; ++i)
                if (children[i] != ownWindow_ && isViewable(display_, children[i]) &&
                    titleOf(display_, children[i]) == title)
                    found = children[i];
            if (children) XFree(children);
        }
        if (found) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return 0;
}

bool DesktopClient::windowExists(unsigned long window) {
    XWindowAttributes attributes;
    lastXError = 0;
    XSync(display_, False);
    bool ok = XGetWindowAttributes(display_, window, &attributes);
    XSync(display_, False);
    return ok && lastXError == 0;
}

static KeyCode keycodeOf(Display* display, const char* keysym) {
    KeySym sym = XStringToKeysym(keysym);
    KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
    if (!code) throw std::runtime_error(std::string("no key for ") + keysym);
    return code;
}

void DesktopClient::pressKey(const char* keysym) {
    XTestFakeKeyEvent(display_, keycodeOf(display_, keysym), True, CurrentTime);
    XSync(display_, False);
}

void DesktopClient::releaseKey(const char* keysym) {
    XTestFakeKeyEvent(display_, keycodeOf(display_, keysym), False, CurrentTime);
    XSync(display_, False);
}

void DesktopClient::tapKey(const char* keysym) {
    pressKey(keysym);
    releaseKey(keysym);
}

void DesktopClient::focusOwnWindow() {
    if (!ownWindow_) {
        // Right of tovu's 1280 pixels, so it hides nothing of the picture.
        ownWindow_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 1320, 40, 200, 120, 0,
                                         0, WhitePixel(display_, DefaultScreen(display_)));
        XStoreName(display_, ownWindow_, "editor");
        XMapRaised(display_, ownWindow_);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!isViewable(display_, ownWindow_) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    focus(ownWindow_);
}

void DesktopClient::focus(unsigned long window) {
    XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
    XSync(display_, False);
}

void DesktopClient::requestClose(unsigned long window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    XSync(display_, False);
}

void DesktopClient::destroy(unsigned long window) {
    XDestroyWindow(display_, window);
    XSync(display_, False);
}

Screenshot DesktopClient::capture(unsigned long window) {
    XWindowAttributes attributes;
    lastXError = 0;
    if (!XGetWindowAttributes(display_, window, &attributes) || lastXError)
        throw std::runtime_error("the window is gone");
    XImage* image = XGetImage(display_, window, 0, 0, attributes.width, attributes.height, AllPlanes,
                              ZPixmap);
    if (!image) throw std::runtime_error("XGetImage failed");
    Screenshot shot;
    shot.width = attributes.width;
    shot.height = attributes.height;
    shot.rgb.resize(static_cast<size_t>(shot.width) * shot.height * 3);
    unsigned int rs = shift(image->red_mask), gs = shift(image->green_mask), bs = shift(image->blue_mask);
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            unsigned long p = XGetPixel(image, x, y);
            uint8_t* out = &shot.rgb[(static_cast<size_t>(y) * shot.width + x) * 3];
            out[0] = static_cast<uint8_t>((p & image->red_mask) >> rs);
            out[1] = static_cast<uint8_t>((p & image->green_mask) >> gs);
            out[2] = static_cast<uint8_t>((p & image->blue_mask) >> bs);
        }
    }
    XDestroyImage(image);
    return shot;
}

}  // namespace tovu::test
