// The desktop portal's GlobalShortcuts interface as its documentation
// describes it (org.freedesktop.portal.GlobalShortcuts on
// /org/freedesktop/portal/desktop, requests answered by the Response signal
// of org.freedesktop.portal.Request), served by the test on a private bus.
// It records what it was asked and answers as the test chooses; it runs only
// while the test serves it, so every step happens when the test says.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <systemd/sd-bus.h>

namespace tovu::test {

class FakeShortcutPortal {
public:
    enum class Answer {
        bind,  // the desktop binds what was asked, with its preferred triggers
        // as the KDE portal of Plasma 5.27 does: it binds the shortcuts of
        // CreateSession's "shortcuts" option and lists them in that answer
        bindAtSession,
        bindWithoutTriggers,  // lists what it bound, but not how each is triggered
        bindAllButTheFirst,   // lists every shortcut asked for but the first
        refuseBinding,        // the user cancels the desktop's dialog
        refuseSession,        // the portal ends the session request
        noShortcutsInterface  // a portal whose desktop has no global shortcuts
    };

    struct Shortcut {
        std::string id;
        std::map<std::string, std::string> properties;  // description, preferred_trigger
    };
    struct Call {
        std::string member;
        std::string sender;
        std::map<std::string, std::string> options;  // those with string values
        // CreateSession's "shortcuts" option, or BindShortcuts' list.
        std::vector<Shortcut> shortcuts;
        // BindShortcuts and Close (of org.freedesktop.portal.Session).
        std::string session;
        std::string parentWindow;  // BindShortcuts only
    };

    // Throws std::runtime_error when the bus or the portal's name cannot be had.
    FakeShortcutPortal(const std::string& busAddress, Answer answer);
    ~FakeShortcutPortal();
    FakeShortcutPortal(const FakeShortcutPortal&) = delete;
    FakeShortcutPortal& operator=(const FakeShortcutPortal&) = delete;

    // Answers calls until done() holds or the timeout passes.
    bool serveUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
    const std::vector<Call>& calls() const { return calls_; }
    const Call* call(const std::string& member) const;
    // The session handle given to the client; "" before CreateSession.
    const std::string& session() const { return session_; }

    // Activated or Deactivated of the client's session, sent at once.
    void signal(const char* member, const std::string& shortcutId);
    // The desktop ends the client's session (org.freedesktop.portal.Session's
    // Closed), as a portal does when the user revokes it.
    void closeSession();
    // The user gives the shortcuts other keys in the desktop's settings:
    // ShortcutsChanged with each shortcut's id and trigger description, the
    // list whole.
    void changeShortcuts(const std::vector<std::pair<std::string, std::string>>& triggers);

private:
    static int onCreateSession(sd_bus_message* m, void* self, sd_bus_error* error);
    static int onBindShortcuts(sd_bus_message* m, void* self, sd_bus_error* error);
    static int onCloseSession(sd_bus_message* m, void* self, sd_bus_error* error);
    int createSession(sd_bus_message* m);
    int bindShortcuts(sd_bus_message* m);
    // The answer's "shortcuts": those asked for, as this portal binds them.
    int appendBound(sd_bus_message* response, const std::vector<Shortcut>& asked) const;
    std::string requestPath(sd_bus_message* m, const std::string& token) const;

    Answer answer_;
    sd_bus* bus_ = nullptr;
    std::vector<Call> calls_;
    std::string session_;
    uint64_t timestamp_ = 1000;
};

}  // namespace tovu::test
