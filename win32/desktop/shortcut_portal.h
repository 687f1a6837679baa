// The desktop portal's global shortcuts (org.freedesktop.portal.GlobalShortcuts
// on the session bus), for Wayland sessions, where the X server sees no key
// while a native Wayland window has the focus. Everything is asynchronous:
// start() sends the first request and returns, poll() reads what has come
// without waiting, so the desktop may take its time (or ask the user).
// A portal that goes away, or closes the session, gives the keys back (none
// stays held) until it is on the bus again, when they are asked for anew;
// keys the user changes in the desktop's settings are followed.
#pragma once

#include <systemd/sd-bus.h>

#include <chrono>
#include <string>

#include "win32/desktop/shortcut_owner_lock.h"
#include "win32/win32.h"

// The name the desktop files tovu's shortcuts under: the same in every run,
// so that the keys the user granted (or changed) last time are tovu's again.
extern const char kShortcutSessionToken[];

class ShortcutPortal {
public:
    enum class State {
        off,         // not started
        asking,      // the session or the binding is on its way
        bound,       // the shortcuts are bound; keys arrive as signals
        unavailable  // no bus, no portal, no such interface, refused, lost, or another tovu has them
    };

    ShortcutPortal() = default;
    // Closes the session, so that the desktop frees the keys for the next
    // instance before this one's lock is free.
    ~ShortcutPortal();
    ShortcutPortal(const ShortcutPortal&) = delete;
    ShortcutPortal& operator=(const ShortcutPortal&) = delete;

    // Connects to the session bus and asks for a session. parentWindow is
    // the portal's window identifier ("x11:<hex id>"), or "".
    void start(const std::string& parentWindow);
    void poll();

    State state() const { return state_; }
    // Counts the changes to bound or unavailable, each of which is worth a line.
    unsigned changes() const { return changes_; }
    // Why the shortcuts are unavailable, as a phrase.
    const std::string& reason() const { return reason_; }
    // Whether the desktop listed the key's shortcut as bound.
    bool bound(int virtualKey) const;
    // How the desktop says the key's shortcut is triggered; "" when it is not
    // bound or the desktop did not say.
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
        bool bound = false;   // listed by the desktop's answer
        std::string trigger;  // as the desktop describes it
        bool held = false;
        bool pressed = false;
    };

    static int onMethodReply(sd_bus_message* reply, void* self, sd_bus_error* error);
    static int onResponse(sd_bus_message* signal, void* self, sd_bus_error* error);
    static int onActivation(sd_bus_message* signal, void* self, sd_bus_error* error);
    static int onSessionClosed(sd_bus_message* signal, void* self, sd_bus_error* error);
    static int onPortalOwner(sd_bus_message* signal, void* self, sd_bus_error* error);
    static int onShortcutsChanged(sd_bus_message* signal, void* self, sd_bus_error* error);

    void connect();
    void reconnect();
    void disconnect();
    bool subscribe();
    bool appendShortcuts(sd_bus_message* m) const;
    bool callCreateSession();
    bool callBindShortcuts();
    bool send(sd_bus_message* m);
    void sessionCreated(sd_bus_message* results);
    void shortcutsBound(sd_bus_message* results);
    int readAnswer(sd_bus_message* results, bool* listed);
    void readShortcutList(sd_bus_message* m);
    void closeSession();
    void fail(const std::string& reason);
    void unbindAll();
    void settle(State state, const std::string& reason);
    std::string requestPath(const std::string& token) const;
    Shortcut* shortcutById(const std::string& id);
    Shortcut* shortcutOfKey(int virtualKey);
    const Shortcut* shortcutOfKey(int virtualKey) const;

    State state_ = State::off;
    unsigned changes_ = 0;
    std::string reason_;
    std::string parentWindow_;
    ShortcutOwnerLock ownerLock_;
    std::chrono::steady_clock::time_point lockTriedAt_;
    sd_bus* bus_ = nullptr;
    bool busFailed_ = false;
    // The portal's name has a new owner while the keys were lost: asked
    // again from poll(), outside the callback.
    bool portalReturned_ = false;
    // The call under way; dropped (its answer ignored) when asking anew.
    sd_bus_slot* pendingCall_ = nullptr;
    // The request under way: its answer, the Response signal, comes on the
    // path predicted from its token, or on the one the call returned.
    std::string requestToken_;
    std::string returnedRequest_;
    enum class Step { createSession, bindShortcuts } step_ = Step::createSession;
    std::string session_;
    Shortcut shortcuts_[2] = {
        {"reload", "Compile main.fx again and rebuild every texture (F5)", "F5", VK_F5, false, {}},
        {"filter", "Switch texture filtering between none and linear (F6)", "F6", VK_F6, false, {}},
    };
};
