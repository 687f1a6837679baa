// The desktop portal's global shortcuts (org.freedesktop.portal.GlobalShortcuts
// on the session bus), for Wayland sessions, where the X server sees no key
// while a native Wayland window has the focus. Everything is asynchronous:
// start() sends the first request and returns, poll() reads what has come
// without waiting, so the desktop may take its time (or ask the user).
#pragma once

#include <systemd/sd-bus.h>

#include <string>

#include "win32/win32.h"

class ShortcutPortal {
public:
    enum class State {
        off,         // not started
        asking,      // the session or the binding is on its way
        bound,       // the shortcuts are bound; keys arrive as signals
        unavailable  // no bus, no portal, no such interface, refused, or lost
    };

    ShortcutPortal() = default;
    ~ShortcutPortal();
    ShortcutPortal(const ShortcutPortal&) = delete;
    ShortcutPortal& operator=(const ShortcutPortal&) = delete;

    // Connects to the session bus and asks for a session. parentWindow is
    // the portal's window identifier ("x11:<hex id>"), or "".
    void start(const std::string& parentWindow);
    void poll();

    State state() const { return state_; }
    // Why the shortcuts are unavailable, as a phrase.
    const std::string& reason() const { return reason_; }
    // How the desktop says the key's shortcut is triggered; "" when the key
    // has none.
    std::string trigger(int virtualKey) const;

    bool held(int virtualKey) const;
    // The pressed-since-last-query bit, cleared by the call.
    bool takePressed(int virtualKey);

private:
    struct Shortcut {
        const char* id;
        const char* description;
        const char* preferredTrigger;
        int virtualKey;
        std::string trigger;  // as the desktop describes it once bound
        bool held = false;
        bool pressed = false;
    };

    static int onMethodReply(sd_bus_message* reply, void* self, sd_bus_error* error);
    static int onResponse(sd_bus_message* signal, void* self, sd_bus_error* error);
    static int onActivation(sd_bus_message* signal, void* self, sd_bus_error* error);
    static int onSessionClosed(sd_bus_message* signal, void* self, sd_bus_error* error);

    bool subscribe();
    bool callCreateSession();
    bool callBindShortcuts();
    void sessionCreated(sd_bus_message* results);
    void shortcutsBound(sd_bus_message* results);
    void fail(const std::string& reason);
    std::string requestPath(const std::string& token) const;
    Shortcut* shortcutById(const std::string& id);
    Shortcut* shortcutOfKey(int virtualKey);
    const Shortcut* shortcutOfKey(int virtualKey) const;

    State state_ = State::off;
    std::string reason_;
    std::string parentWindow_;
    sd_bus* bus_ = nullptr;
    // The request under way: its answer, the Response signal, comes on the
    // path predicted from its token, or on the one the call returned.
    std::string requestToken_;
    std::string returnedRequest_;
    enum class Step { createSession, bindShortcuts } step_ = Step::createSession;
    std::string session_;
    std::string token_;
    Shortcut shortcuts_[2] = {
        {"reload", "Compile main.fx again and rebuild every texture (F5)", "F5", VK_F5, {}},
        {"filter", "Switch texture filtering between none and linear (F6)", "F6", VK_F6, {}},
    };
};
