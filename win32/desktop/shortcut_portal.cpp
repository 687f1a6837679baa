#include "win32/desktop/shortcut_portal.h"

#include <cstring>

#include "win32/desktop/bus_dictionary.h"

const char kShortcutSessionToken[] = "tovu";

namespace {

const char kPortalName[] = "org.freedesktop.portal.Desktop";
const char kPortalPath[] = "/org/freedesktop/portal/desktop";
const char kShortcutsInterface[] = "org.freedesktop.portal.GlobalShortcuts";
const char kRequestInterface[] = "org.freedesktop.portal.Request";
const char kSessionInterface[] = "org.freedesktop.portal.Session";

// The documented answers of a portal request.
constexpr unsigned kResponseSuccess = 0;
constexpr unsigned kResponseCancelled = 1;

// How often an instance that waits for another's shortcuts tries the lock.
constexpr std::chrono::milliseconds kOwnerLockRetry{250};

int appendStringEntry(sd_bus_message* m, const char* key, const char* value) {
    return sd_bus_message_append(m, "{sv}", key, "s", value);
}

std::string errorReason(const sd_bus_error* error) {
    if (!error || !error->name) return "the desktop portal failed";
    if (sd_bus_error_has_name(error, SD_BUS_ERROR_SERVICE_UNKNOWN) ||
        sd_bus_error_has_name(error, SD_BUS_ERROR_NAME_HAS_NO_OWNER))
        return "no desktop portal on the session bus";
    if (sd_bus_error_has_name(error, SD_BUS_ERROR_UNKNOWN_METHOD) ||
        sd_bus_error_has_name(error, SD_BUS_ERROR_UNKNOWN_INTERFACE) ||
        sd_bus_error_has_name(error, SD_BUS_ERROR_UNKNOWN_OBJECT))
        return "the desktop portal offers no global shortcuts";
    if (sd_bus_error_has_name(error, SD_BUS_ERROR_NO_REPLY) || sd_bus_error_has_name(error, SD_BUS_ERROR_TIMEOUT))
        return "the desktop portal did not answer";
    return std::string("the desktop portal failed: ") + error->name +
           (error->message ? std::string(": ") + error->message : "");
}

}  // namespace

ShortcutPortal::~ShortcutPortal() {
    if (!bus_ || session_.empty()) {
        disconnect();
        return;
    }
    // Written before the lock goes: the portal hears of it before the
    // next instance asks.
    pendingCall_ = sd_bus_slot_unref(pendingCall_);
    closeSession();
    sd_bus_flush_close_unref(bus_);
}

void ShortcutPortal::start(const std::string& parentWindow) {
    if (state_ != State::off) return;
    parentWindow_ = parentWindow;
    lockTriedAt_ = std::chrono::steady_clock::now();
    if (!ownerLock_.tryTake()) {
        // NOTE: said also where the desktop has no shortcuts to give: the
        // other instance is the one that found out.
        settle(State::unavailable, "another tovu asks the desktop for F5 and F6; this one asks when that one ends");
        return;
    }
    connect();
}

void ShortcutPortal::connect() {
    state_ = State::asking;
    // NOTE: sd_bus_open_user only connects; the authentication and the
    // bus's Hello go on inside poll(), so nothing here waits on the bus.
    int r = sd_bus_open_user(&bus_);
    if (r < 0) {
        bus_ = nullptr;
        busFailed_ = true;
        fail(std::string("no session bus: ") + std::strerror(-r));
        return;
    }
    if (!subscribe() || !callCreateSession()) {
        busFailed_ = true;
        fail("the session bus refused the first request");
    }
}

// NOTE: asked anew on a connection of its own: the KDE portal's backend keeps
// the session of a frontend that went away, under the path that the
// connection's name and our token make, and refuses a second one there
// (xdg-desktop-portal-kde 5.27).
void ShortcutPortal::reconnect() {
    disconnect();
    busFailed_ = false;
    session_.clear();
    connect();
}

void ShortcutPortal::disconnect() {
    pendingCall_ = sd_bus_slot_unref(pendingCall_);
    if (bus_) sd_bus_close_unref(bus_);
    bus_ = nullptr;
}

void ShortcutPortal::poll() {
    if (state_ == State::off) return;
    if (!ownerLock_.held()) {
        auto now = std::chrono::steady_clock::now();
        if (now - lockTriedAt_ < kOwnerLockRetry) return;
        lockTriedAt_ = now;
        if (!ownerLock_.tryTake()) return;
        connect();
    }
    // Bounded, so that a flood of signals cannot hold up a frame.
    for (int i = 0; i < 64 && bus_ && !busFailed_; ++i) {
        int r = sd_bus_process(bus_, nullptr);
        if (r < 0) {
            busFailed_ = true;
            fail(state_ == State::bound ? "the session bus went away"
                                        : std::string("the session bus failed: ") + std::strerror(-r));
        }
        if (r <= 0) break;
    }
    // NOTE: closed here, never inside a callback that sd_bus_process is
    // running.
    if (busFailed_) disconnect();
    if (portalReturned_ && bus_) {
        portalReturned_ = false;
        reconnect();
    }
}

bool ShortcutPortal::subscribe() {
    // The slots are floating: they live as long as the connection.
    return sd_bus_match_signal_async(bus_, nullptr, kPortalName, nullptr, kRequestInterface, "Response", onResponse,
                                     nullptr, this) >= 0 &&
           sd_bus_match_signal_async(bus_, nullptr, kPortalName, kPortalPath, kShortcutsInterface, "Activated",
                                     onActivation, nullptr, this) >= 0 &&
           sd_bus_match_signal_async(bus_, nullptr, kPortalName, kPortalPath, kShortcutsInterface, "Deactivated",
                                     onActivation, nullptr, this) >= 0 &&
           sd_bus_match_signal_async(bus_, nullptr, kPortalName, kPortalPath, kShortcutsInterface, "ShortcutsChanged",
                                     onShortcutsChanged, nullptr, this) >= 0 &&
           sd_bus_match_signal_async(bus_, nullptr, kPortalName, nullptr, kSessionInterface, "Closed", onSessionClosed,
                                     nullptr, this) >= 0 &&
           sd_bus_add_match_async(bus_, nullptr,
                                  "type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
                                  "interface='org.freedesktop.DBus',member='NameOwnerChanged',"
                                  "arg0='org.freedesktop.portal.Desktop'",
                                  onPortalOwner, nullptr, this) >= 0;
}

// The shortcuts as both calls take them: BindShortcuts by the interface's
// documentation, CreateSession's "shortcuts" option for the KDE portal of
// Plasma 5.27 and 6.0, which binds only what that option lists. Portals that
// do not know the option pass it over.
bool ShortcutPortal::appendShortcuts(sd_bus_message* m) const {
    bool ok = sd_bus_message_open_container(m, 'a', "(sa{sv})") >= 0;
    for (const Shortcut& shortcut : shortcuts_) {
        ok = ok && sd_bus_message_open_container(m, 'r', "sa{sv}") >= 0 &&
             sd_bus_message_append(m, "s", shortcut.id) >= 0 && sd_bus_message_open_container(m, 'a', "{sv}") >= 0 &&
             appendStringEntry(m, "description", shortcut.description) >= 0 &&
             appendStringEntry(m, "preferred_trigger", shortcut.preferredTrigger) >= 0 &&
             sd_bus_message_close_container(m) >= 0 && sd_bus_message_close_container(m) >= 0;
    }
    return ok && sd_bus_message_close_container(m) >= 0;
}

bool ShortcutPortal::callCreateSession() {
    sd_bus_message* m = nullptr;
    step_ = Step::createSession;
    requestToken_ = std::string(kShortcutSessionToken) + "_session_request";
    returnedRequest_.clear();
    bool ok =
        sd_bus_message_new_method_call(bus_, &m, kPortalName, kPortalPath, kShortcutsInterface, "CreateSession") >= 0 &&
        sd_bus_message_open_container(m, 'a', "{sv}") >= 0 &&
        appendStringEntry(m, "handle_token", requestToken_.c_str()) >= 0 &&
        appendStringEntry(m, "session_handle_token", kShortcutSessionToken) >= 0 &&
        sd_bus_message_open_container(m, 'e', "sv") >= 0 && sd_bus_message_append(m, "s", "shortcuts") >= 0 &&
        sd_bus_message_open_container(m, 'v', "a(sa{sv})") >= 0 && appendShortcuts(m) &&
        sd_bus_message_close_container(m) >= 0 && sd_bus_message_close_container(m) >= 0 &&
        sd_bus_message_close_container(m) >= 0 && send(m);
    sd_bus_message_unref(m);
    return ok;
}

bool ShortcutPortal::callBindShortcuts() {
    sd_bus_message* m = nullptr;
    step_ = Step::bindShortcuts;
    requestToken_ = std::string(kShortcutSessionToken) + "_bind_request";
    returnedRequest_.clear();
    bool ok =
        sd_bus_message_new_method_call(bus_, &m, kPortalName, kPortalPath, kShortcutsInterface, "BindShortcuts") >= 0 &&
        sd_bus_message_append(m, "o", session_.c_str()) >= 0 && appendShortcuts(m) &&
        sd_bus_message_append(m, "s", parentWindow_.c_str()) >= 0 &&
        sd_bus_message_open_container(m, 'a', "{sv}") >= 0 &&
        appendStringEntry(m, "handle_token", requestToken_.c_str()) >= 0 && sd_bus_message_close_container(m) >= 0 &&
        send(m);
    sd_bus_message_unref(m);
    return ok;
}

bool ShortcutPortal::send(sd_bus_message* m) {
    pendingCall_ = sd_bus_slot_unref(pendingCall_);
    return sd_bus_call_async(bus_, &pendingCall_, m, onMethodReply, this, 0) >= 0;
}

// The reply carries the request's object path; its answer comes later, as
// the Response signal on that path.
int ShortcutPortal::onMethodReply(sd_bus_message* reply, void* self, sd_bus_error*) {
    auto* portal = static_cast<ShortcutPortal*>(self);
    portal->pendingCall_ = sd_bus_slot_unref(portal->pendingCall_);
    if (portal->state_ != State::asking) return 0;
    if (sd_bus_message_is_method_error(reply, nullptr)) {
        portal->fail(errorReason(sd_bus_message_get_error(reply)));
        return 0;
    }
    const char* handle = nullptr;
    if (sd_bus_message_read(reply, "o", &handle) >= 0 && handle) portal->returnedRequest_ = handle;
    return 0;
}

// Documented form: /org/freedesktop/portal/desktop/request/SENDER/TOKEN, with
// SENDER the caller's unique name without its ':' and with '_' for '.'.
std::string ShortcutPortal::requestPath(const std::string& token) const {
    const char* unique = nullptr;
    // NOTE: only called while a message is being handled, when the bus is
    // running and this does not wait for it.
    if (sd_bus_get_unique_name(bus_, &unique) < 0 || !unique) return "";
    std::string sender = unique[0] == ':' ? unique + 1 : unique;
    for (char& c : sender)
        if (c == '.') c = '_';
    return std::string(kPortalPath) + "/request/" + sender + "/" + token;
}

int ShortcutPortal::onResponse(sd_bus_message* signal, void* self, sd_bus_error*) {
    auto* portal = static_cast<ShortcutPortal*>(self);
    if (portal->state_ != State::asking) return 0;
    const char* path = sd_bus_message_get_path(signal);
    if (!path || (path != portal->requestPath(portal->requestToken_) && path != portal->returnedRequest_)) {
        return 0;
    }
    unsigned response = 0;
    if (sd_bus_message_read(signal, "u", &response) < 0) {
        portal->fail("the desktop portal's answer could not be read");
    } else if (portal->step_ == Step::createSession) {
        if (response != kResponseSuccess) {
            portal->fail("the desktop refused a shortcuts session");
        } else {
            portal->sessionCreated(signal);
        }
    } else if (response == kResponseSuccess) {
        portal->shortcutsBound(signal);
    } else {
        portal->fail(response == kResponseCancelled ? "the binding of F5 and F6 was refused"
                                                    : "the desktop ended the binding of F5 and F6");
    }
    return 0;
}

// NOTE: the KDE portal of Plasma 5.27 binds at CreateSession, and lists what
// it bound in that answer; its BindShortcuts binds nothing more and opens the
// system settings' shortcut page, at every start. A session that comes with
// F5 bound is therefore not bound again.
void ShortcutPortal::sessionCreated(sd_bus_message* results) {
    bool listed = false;
    int r = readAnswer(results, &listed);
    if (r < 0 || session_.empty()) {
        fail("the desktop portal gave no shortcuts session");
    } else if (listed && bound(VK_F5)) {
        settle(State::bound, "");
    } else if (!callBindShortcuts()) {
        fail("the session bus refused the binding request");
    }
}

void ShortcutPortal::shortcutsBound(sd_bus_message* results) {
    bool listed = false;
    if (readAnswer(results, &listed) < 0) {
        fail("the desktop portal's list of shortcuts could not be read");
    } else if (!bound(VK_F5)) {
        fail("the desktop bound no shortcut for F5");
    } else {
        settle(State::bound, "");
    }
}

// The results of a request: the session handle (CreateSession's) and the
// shortcuts listed as bound, with the desktop's description of their
// triggers. Bound is what the desktop lists, whatever was asked for.
int ShortcutPortal::readAnswer(sd_bus_message* results, bool* listed) {
    return readBusDictionary(results, [&](const std::string& key, const std::string& contents) {
        if (key == "session_handle" && step_ == Step::createSession)
            return readStringVariant(results, contents, &session_);
        if (key != "shortcuts" || contents != "a(sa{sv})") return false;
        *listed = true;
        // A read error shows in the next call.
        if (sd_bus_message_enter_container(results, 'v', contents.c_str()) >= 0) {
            readShortcutList(results);
            sd_bus_message_exit_container(results);
        }
        return true;
    });
}

// The a(sa{sv}) at the read position: every shortcut it lists is bound, with
// the desktop's description of its trigger.
void ShortcutPortal::readShortcutList(sd_bus_message* m) {
    if (sd_bus_message_enter_container(m, 'a', "(sa{sv})") < 0) return;
    while (sd_bus_message_enter_container(m, 'r', "sa{sv}") > 0) {
        const char* id = nullptr;
        if (sd_bus_message_read(m, "s", &id) < 0) break;
        std::string trigger;
        readBusDictionary(m, [&](const std::string& name, const std::string& type) {
            return name == "trigger_description" && readStringVariant(m, type, &trigger);
        });
        if (Shortcut* shortcut = shortcutById(id ? id : "")) {
            shortcut->bound = true;
            shortcut->trigger = trigger;
        }
        sd_bus_message_exit_container(m);
    }
    sd_bus_message_exit_container(m);
}

// ShortcutsChanged(session, shortcuts): the user gave a shortcut another key,
// or none, in the desktop's settings; the list is whole.
int ShortcutPortal::onShortcutsChanged(sd_bus_message* signal, void* self, sd_bus_error*) {
    auto* portal = static_cast<ShortcutPortal*>(self);
    const char* session = nullptr;
    bool settled = portal->state_ == State::bound || portal->state_ == State::unavailable;
    if (!settled || sd_bus_message_read(signal, "o", &session) < 0 || !session || portal->session_.empty() ||
        portal->session_ != session) {
        return 0;
    }
    portal->unbindAll();
    portal->readShortcutList(signal);
    if (!portal->bound(VK_F5)) {
        portal->fail("the desktop no longer lists a shortcut for F5");
    } else {
        portal->settle(State::bound, "");
    }
    return 0;
}

int ShortcutPortal::onActivation(sd_bus_message* signal, void* self, sd_bus_error*) {
    auto* portal = static_cast<ShortcutPortal*>(self);
    const char* session = nullptr;
    const char* id = nullptr;
    uint64_t timestamp = 0;
    if (portal->state_ != State::bound || sd_bus_message_read(signal, "ost", &session, &id, &timestamp) < 0 ||
        !session || portal->session_ != session) {
        return 0;
    }
    Shortcut* shortcut = portal->shortcutById(id ? id : "");
    if (!shortcut) return 0;
    if (sd_bus_message_is_signal(signal, kShortcutsInterface, "Activated")) {
        shortcut->held = true;
        shortcut->pressed = true;
    } else {
        shortcut->held = false;
    }
    return 0;
}

int ShortcutPortal::onSessionClosed(sd_bus_message* signal, void* self, sd_bus_error*) {
    auto* portal = static_cast<ShortcutPortal*>(self);
    const char* path = sd_bus_message_get_path(signal);
    if (portal->state_ != State::unavailable && path && portal->session_ == path) {
        portal->session_.clear();
        portal->fail("the desktop closed the shortcuts session");
    }
    return 0;
}

// NameOwnerChanged(name, old owner, new owner) of the portal's name: an empty
// new owner is a portal gone (ended or crashed: no Closed comes then); a new
// one after a loss is a portal to ask again.
int ShortcutPortal::onPortalOwner(sd_bus_message* signal, void* self, sd_bus_error*) {
    auto* portal = static_cast<ShortcutPortal*>(self);
    const char* name = nullptr;
    const char* oldOwner = nullptr;
    const char* newOwner = nullptr;
    if (sd_bus_message_read(signal, "sss", &name, &oldOwner, &newOwner) < 0 || !oldOwner || !newOwner) return 0;
    // A portal replaced by another is gone too, with our session.
    if (*oldOwner && portal->state_ != State::unavailable) {
        portal->session_.clear();
        portal->fail("the desktop portal went away");
    }
    if (*newOwner && portal->state_ == State::unavailable) portal->portalReturned_ = true;
    return 0;
}

void ShortcutPortal::closeSession() {
    if (session_.empty()) return;
    sd_bus_call_method_async(bus_, nullptr, kPortalName, session_.c_str(), kSessionInterface, "Close", nullptr, nullptr,
                             "");
    session_.clear();
}

void ShortcutPortal::fail(const std::string& reason) {
    if (state_ == State::unavailable) return;
    unbindAll();
    // A key whose release can no longer arrive must not stay down.
    for (Shortcut& shortcut : shortcuts_) shortcut.held = false;
    settle(State::unavailable, reason);
}

void ShortcutPortal::unbindAll() {
    for (Shortcut& shortcut : shortcuts_) {
        shortcut.bound = false;
        shortcut.trigger.clear();
    }
}

void ShortcutPortal::settle(State state, const std::string& reason) {
    state_ = state;
    reason_ = reason;
    ++changes_;
}

ShortcutPortal::Shortcut* ShortcutPortal::shortcutById(const std::string& id) {
    for (Shortcut& shortcut : shortcuts_)
        if (id == shortcut.id) return &shortcut;
    return nullptr;
}

ShortcutPortal::Shortcut* ShortcutPortal::shortcutOfKey(int virtualKey) {
    for (Shortcut& shortcut : shortcuts_)
        if (shortcut.virtualKey == virtualKey) return &shortcut;
    return nullptr;
}

const ShortcutPortal::Shortcut* ShortcutPortal::shortcutOfKey(int virtualKey) const {
    return const_cast<ShortcutPortal*>(this)->shortcutOfKey(virtualKey);
}

bool ShortcutPortal::bound(int virtualKey) const {
    const Shortcut* shortcut = shortcutOfKey(virtualKey);
    return shortcut && shortcut->bound;
}

std::string ShortcutPortal::trigger(int virtualKey) const {
    return bound(virtualKey) ? shortcutOfKey(virtualKey)->trigger : "";
}

bool ShortcutPortal::held(int virtualKey) const {
    const Shortcut* shortcut = shortcutOfKey(virtualKey);
    return shortcut && shortcut->held;
}

bool ShortcutPortal::takePressed(int virtualKey) {
    Shortcut* shortcut = shortcutOfKey(virtualKey);
    if (!shortcut || !shortcut->pressed) return false;
    shortcut->pressed = false;
    return true;
}
