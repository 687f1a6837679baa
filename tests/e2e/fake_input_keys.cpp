// Keys typed into a KWin session from outside, as a test's keyboard: a
// client of KWin's fake-input protocol (org_kde_kwin_fake_input, whose
// keyboard_key takes evdev key codes). KWin lets a client use it only when
// KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 is in its environment.
//
//   tovu_test_fake_input_keys STEP...
//     press:CODE    the key with that evdev code goes down
//     release:CODE  and up
//     wait:MS       nothing for MS milliseconds
//
// Each step is made and KWin has read it (a round trip) before the next.
// Exit code 0 when every step was sent, 1 with a line on standard error when
// the compositor is not there or offers no fake input.
#include <wayland-client.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "fake-input-client-protocol.h"

namespace {

constexpr uint32_t kFakeInputVersion = 4;  // the first with keyboard_key

struct Globals {
    org_kde_kwin_fake_input* fakeInput = nullptr;
};

void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= kFakeInputVersion) {
        globals->fakeInput = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, kFakeInputVersion));
    }
}

void onGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener = {onGlobal, onGlobalRemove};

bool runStep(wl_display* display, org_kde_kwin_fake_input* fakeInput, const std::string& step) {
    size_t colon = step.find(':');
    if (colon == std::string::npos) return false;
    std::string verb = step.substr(0, colon);
    char* end = nullptr;
    unsigned long value = std::strtoul(step.c_str() + colon + 1, &end, 10);
    if (*end || end == step.c_str() + colon + 1) return false;
    if (verb == "wait") {
        std::this_thread::sleep_for(std::chrono::milliseconds(value));
        return true;
    }
    if (verb != "press" && verb != "release") return false;
    org_kde_kwin_fake_input_keyboard_key(
        fakeInput, static_cast<uint32_t>(value),
        verb == "press" ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    return wl_display_roundtrip(display) >= 0;
}

}  // namespace

int main(int argc, char** argv) {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "fake input keys: no Wayland compositor (WAYLAND_DISPLAY)\n");
        return 1;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &globals);
    wl_display_roundtrip(display);
    if (!globals.fakeInput) {
        std::fprintf(stderr, "fake input keys: the compositor offers no fake input of version %u\n", kFakeInputVersion);
        wl_display_disconnect(display);
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(globals.fakeInput, "tovu tests", "keys for the tests");
    int status = 0;
    for (int i = 1; i < argc && status == 0; ++i) {
        if (!runStep(display, globals.fakeInput, argv[i])) {
            std::fprintf(stderr, "fake input keys: step '%s' failed\n", argv[i]);
            status = 1;
        }
    }
    org_kde_kwin_fake_input_destroy(globals.fakeInput);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return status;
}
