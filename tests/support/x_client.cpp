#include "tests/support/x_client.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <stdexcept>

namespace tovu::test {

namespace {

constexpr auto kFocusTimeout = std::chrono::milliseconds(2000);

// Windows the test looks at may vanish under it; that is a result, not an
// end of the test process.
int ignoreXError(Display*, XErrorEvent*) { return 0; }

Window findByTitle(Display* display, Window parent, const std::string& title) {
    Window root = 0;
    Window parentOut = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &parentOut, &children, &count)) {
        return 0;
    }
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        XWindowAttributes attributes;
        if (XFetchName(display, children[i], &name) && name && title == name &&
            XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable) {
            found = children[i];
        }
        if (name) {
            XFree(name);
        }
        if (!found) {
            found = findByTitle(display, children[i], title);
        }
    }
    if (children) {
        XFree(children);
    }
    return found;
}

// A channel scaled to eight bits, whatever its width in the visual.
uint8_t channel(unsigned long pixel, unsigned long mask) {
    if (!mask) {
        return 0;
    }
    unsigned long value = (pixel & mask) >> __builtin_ctzl(mask);
    unsigned long maximum = mask >> __builtin_ctzl(mask);
    return static_cast<uint8_t>(value * 255 / maximum);
}

}  // namespace

bool RgbImage::savePpm(const std::string& path) const {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return false;
    }
    std::fprintf(file, "P6\n%d %d\n255\n", width, height);
    bool written = std::fwrite(rgb.data(), 1, rgb.size(), file) == rgb.size();
    return std::fclose(file) == 0 && written;
}

XClient::XClient() {
    display_ = XOpenDisplay(nullptr);
    if (!display_) {
        throw std::runtime_error("the test cannot open the X display");
    }
    XSetErrorHandler(ignoreXError);
}

XClient::~XClient() { XCloseDisplay(display_); }

unsigned long XClient::waitForWindow(const std::string& title, std::chrono::milliseconds timeout) {
    Window found = 0;
    eventually([&] { return (found = findByTitle(display_, DefaultRootWindow(display_), title)); }, timeout);
    return found;
}

bool XClient::windowExists(unsigned long window) {
    XWindowAttributes attributes;
    XSync(display_, False);
    return XGetWindowAttributes(display_, window, &attributes) != 0;
}

WindowGeometry XClient::geometry(unsigned long window) {
    WindowGeometry g;
    XWindowAttributes attributes;
    Window child = 0;
    if (XGetWindowAttributes(display_, window, &attributes)) {
        XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &g.x, &g.y, &child);
        g.width = attributes.width;
        g.height = attributes.height;
    }
    return g;
}

std::string XClient::textProperty(unsigned long window, const char* property) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(display_, window, XInternAtom(display_, property, False), 0, 1024, False, AnyPropertyType,
                           &type, &format, &items, &remaining, &data) == Success &&
        format == 8 && data) {
        text.assign(reinterpret_cast<const char*>(data), items);
    }
    if (data) {
        XFree(data);
    }
    return text;
}

std::vector<long> XClient::longProperty(unsigned long window, const char* property) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    if (XGetWindowProperty(display_, window, XInternAtom(display_, property, False), 0, 64, False, AnyPropertyType,
                           &type, &format, &items, &remaining, &data) == Success &&
        format == 32 && data) {
        const long* longs = reinterpret_cast<const long*>(data);
        values.assign(longs, longs + items);
    }
    if (data) {
        XFree(data);
    }
    return values;
}

unsigned XClient::keycodeOf(const char* keysym) {
    KeySym sym = XStringToKeysym(keysym);
    KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display_, sym);
    if (!code) {
        throw std::runtime_error(std::string("the keyboard has no key ") + keysym);
    }
    return code;
}

void XClient::fakeKey(const char* keysym, bool press) {
    XTestFakeKeyEvent(display_, keycodeOf(keysym), press ? True : False, CurrentTime);
    XFlush(display_);
    XSync(display_, False);
}

void XClient::pressKey(const char* keysym) { fakeKey(keysym, true); }

void XClient::releaseKey(const char* keysym) { fakeKey(keysym, false); }

// Press and release go out in one batch: sent as two round trips, a test
// descheduled between them leaves the key down for as long as it sleeps, and
// a program that acts on a held key in every frame rightly acts more than once.
// The batch alone does not keep them together: the server may serve another
// client between the two (it shares its time between clients by the wall
// clock, which a loaded machine stretches anywhere), and a key state query of
// the program's then finds the key held. A program that read it held takes
// the next tap, if that comes within the same frame and more than an
// auto-repeat delay after the key was last read up, for a repeat of this
// hold: a test that taps again as soon as the program has answered loses that
// tap behind a slow frame. Under the grab no other client is served between
// press and release, so a tap is never read as held.
void XClient::tapKey(const char* keysym) {
    unsigned keycode = keycodeOf(keysym);
    XGrabServer(display_);
    XTestFakeKeyEvent(display_, keycode, True, CurrentTime);
    XTestFakeKeyEvent(display_, keycode, False, CurrentTime);
    XUngrabServer(display_);
    XSync(display_, False);
}

unsigned long XClient::focusOwnWindow() {
    if (!ownWindow_) {
        Window root = DefaultRootWindow(display_);
        ownWindow_ = XCreateSimpleWindow(display_, root, 1300, 10, 120, 80, 0, 0, 0xFFFFFF);
        XStoreName(display_, ownWindow_, "test editor");
        XSelectInput(display_, ownWindow_, StructureNotifyMask);
        XMapRaised(display_, ownWindow_);
        XSync(display_, False);
        eventually(
            [&] {
                XWindowAttributes attributes;
                return XGetWindowAttributes(display_, ownWindow_, &attributes) && attributes.map_state == IsViewable;
            },
            kFocusTimeout);
    }
    focus(ownWindow_);
    return ownWindow_;
}

void XClient::focus(unsigned long window) {
    XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
    XSync(display_, False);
    eventually([&] { return focusedWindow() == window; }, kFocusTimeout);
}

unsigned long XClient::focusedWindow() {
    Window focused = 0;
    int revert = 0;
    XGetInputFocus(display_, &focused, &revert);
    return focused;
}

void XClient::requestClose(unsigned long window) {
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    XSync(display_, False);
}

bool XClient::answersPing(unsigned long window, std::chrono::milliseconds timeout) {
    Window root = DefaultRootWindow(display_);
    XSelectInput(display_, root, SubstructureNotifyMask);
    Atom protocols = XInternAtom(display_, "WM_PROTOCOLS", False);
    Atom ping = XInternAtom(display_, "_NET_WM_PING", False);
    // The time stamp tells this ping's answer from an earlier one's.
    static long stamp = 1000;
    ++stamp;
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(ping);
    event.xclient.data.l[1] = stamp;
    event.xclient.data.l[2] = static_cast<long>(window);
    XSendEvent(display_, window, False, NoEventMask, &event);
    XSync(display_, False);
    bool answered = eventually(
        [&] {
            XEvent reply;
            while (XCheckTypedWindowEvent(display_, root, ClientMessage, &reply)) {
                if (reply.xclient.message_type == protocols && static_cast<Atom>(reply.xclient.data.l[0]) == ping &&
                    reply.xclient.data.l[1] == stamp && static_cast<Window>(reply.xclient.data.l[2]) == window)
                    return true;
            }
            return false;
        },
        timeout);
    XSelectInput(display_, root, NoEventMask);
    return answered;
}

void XClient::destroy(unsigned long window) {
    XDestroyWindow(display_, window);
    XSync(display_, False);
}

void XClient::resize(unsigned long window, int width, int height) {
    XResizeWindow(display_, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display_, False);
}

RgbImage XClient::capture(unsigned long window, int x, int y, int width, int height) {
    XImage* image = XGetImage(display_, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (!image) {
        throw std::runtime_error("the window's pixels cannot be read");
    }
    RgbImage result;
    result.width = width;
    result.height = height;
    result.rgb.reserve(static_cast<size_t>(width) * height * 3);
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            unsigned long pixel = XGetPixel(image, column, row);
            for (unsigned long mask : {image->red_mask, image->green_mask, image->blue_mask}) {
                result.rgb.push_back(channel(pixel, mask));
            }
        }
    }
    XDestroyImage(image);
    return result;
}

}  // namespace tovu::test
