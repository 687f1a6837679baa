#include "win32/desktop/shortcut_portal.h"

#include <unistd.h>

#include <cstring>

namespace {

const char kPortalName[] = "org.freedesktop.portal.Desktop";
const char kPortalPath[] = "/org/freedesktop/portal/desktop";
const char kShortcutsInterface[] = "org.freedesktop.portal.GlobalShortcuts";
const char kRequestInterface[] = "org.freedesktop.portal.Request";
const char kSessionInterface[] = "org.freedesktop.portal.Session";

// The documented answers of a portal request.
constexpr unsigned kResponseSuccess = 0;
constexpr unsigned kResponseCancelled = 1;

// Calls visit(key, contents) for every entry of the a{sv} at the read
// position, with the message at the entry's variant (contents is its
// signature); visit reads the variant, or returns false to have it skipped.
template <typename Visit>
int readVardict(sd_bus_message* m, Visit visit) {
    int r = sd_bus_message_enter_container(m, 'a', "{sv}");
    if (r < 0) return r;
    while ((r = sd_bus_message_enter_container(m, 'e', "sv")) > 0) {
        const char* key = nullptr;
        const char* contents = nullptr;
        if ((r = sd_bus_message_read(m, "s", &key)) < 0) return r;
        if ((r = sd_bus_message_peek_type(m, nullptr, &contents)) < 0) return r;
        if (!visit(std::string(key), std::string(contents ? contents : ""))) {
            if ((r = sd_bus_message_skip(m, "v")) < 0) return r;
        }
        if ((r = sd_bus_message_exit_container(m)) < 0) return r;
    }
    if (r < 0) return r;
    return sd_bus_message_exit_container(m);
}

// A string variant; object paths are taken too, since portals of different
// versions give the session handle as either.
bool readStringVariant(sd_bus_message* m, const std::string& contents, std::string* out) {
    if (contents != "s" && contents != "o") return false;
    const char* text = nullptr;
    if (sd_bus_message_read(m, "v", contents.c_str(), &text) < 0 || !text) return false;
    *out = text;
    return true;
}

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
    if (bus_) sd_bus_close_unref(bus_);
}

void ShortcutPortal::start(const std::string& parentWindow) {
    if (state_ != State::off) return;
    state_ = State::asking;
    parentWindow_ = parentWindow;
    token_ = "tovu_" + std::to_string(getpid());
    // NOTE: sd_bus_open_user only connects; the authentication and the
    // bus's Hello go on inside poll(), so nothing here waits on the bus.
    int r = sd_bus_open_user(&bus_);
    if (r < 0) {
        bus_ = nullptr;
        fail(std::string("no session bus: ") + std::strerror(-r));
        return;
    }
    if (!subscribe() || !callCreateSession()) fail("the session bus refused the first request");
}

void ShortcutPortal::poll() {
    if (!bus_) return;
    // Bounded, so that a flood of signals cannot hold up a frame.
    for (int i = 0; i < 64 && bus_; ++i) {
        int r = sd_bus_process(bus_, nullptr);
        if (r < 0) {
            fail(state_ == State::bound ? "the session bus went away"
                                        : std::string("the session bus failed: ") + std::strerror(-r));
        }
        if (r <= 0) break;
    }
    if (state_ == State::unavailable && bus_) {
        // NOTE: closed here, never inside a callback that sd_bus_process is
        // running.
        sd_bus_close_unref(bus_);
        bus_ = nullptr;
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
           sd_bus_match_signal_async(bus_, nullptr, kPortalName, nullptr, kSessionInterface, "Closed", onSessionClosed,
                                     nullptr, this) >= 0;
}

bool ShortcutPortal::callCreateSession() {
    sd_bus_message* m = nullptr;
    step_ = Step::createSession;
    requestToken_ = token_ + "_session_request";
    bool ok =
        sd_bus_message_new_method_call(bus_, &m, kPortalName, kPortalPath, kShortcutsInterface, "CreateSession") >= 0 &&
        sd_bus_message_open_container(m, 'a', "{sv}") >= 0 &&
        appendStringEntry(m, "handle_token", requestToken_.c_str()) >= 0 &&
        appendStringEntry(m, "session_handle_token", token_.c_str()) >= 0 && sd_bus_message_close_container(m) >= 0 &&
        sd_bus_call_async(bus_, nullptr, m, onMethodReply, this, 0) >= 0;
    sd_bus_message_unref(m);
    return ok;
}

bool ShortcutPortal::callBindShortcuts() {
    sd_bus_message* m = nullptr;
    step_ = Step::bindShortcuts;
    requestToken_ = token_ + "_bind_request";
    returnedRequest_.clear();
    bool ok =
        sd_bus_message_new_method_call(bus_, &m, kPortalName, kPortalPath, kShortcutsInterface, "BindShortcuts") >= 0 &&
        sd_bus_message_append(m, "o", session_.c_str()) >= 0 && sd_bus_message_open_container(m, 'a', "(sa{sv})") >= 0;
    for (const Shortcut& shortcut : shortcuts_) {
        ok = ok && sd_bus_message_open_container(m, 'r', "sa{sv}") >= 0 &&
             sd_bus_message_append(m, "s", shortcut.id) >= 0 && sd_bus_message_open_container(m, 'a', "{sv}") >= 0 &&
             appendStringEntry(m, "description", shortcut.description) >= 0 &&
             appendStringEntry(m, "preferred_trigger", shortcut.preferredTrigger) >= 0 &&
             sd_bus_message_close_container(m) >= 0 && sd_bus_message_close_container(m) >= 0;
    }
    ok = ok && sd_bus_message_close_container(m) >= 0 && sd_bus_message_append(m, "s", parentWindow_.c_str()) >= 0 &&
         sd_bus_message_open_container(m, 'a', "{sv}") >= 0 &&
         appendStringEntry(m, "handle_token", requestToken_.c_str()) >= 0 && sd_bus_message_close_container(m) >= 0 &&
         sd_bus_call_async(bus_, nullptr, m, onMethodReply, this, 0) >= 0;
    sd_bus_message_unref(m);
    return ok;
}

// The reply carries the request's object path; its answer comes later, as
// the Response signal on that path.
int ShortcutPortal::onMethodReply(sd_bus_message* reply, void* self, sd_bus_error*) {
    auto* portal = static_cast<ShortcutPortal*>(self);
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

void ShortcutPortal::sessionCreated(sd_bus_message* results) {
    int r = readVardict(results, [&](const std::string& key, const std::string& contents) {
        return key == "session_handle" && readStringVariant(results, contents, &session_);
    });
    if (r < 0 || session_.empty()) {
        fail("the desktop portal gave no shortcuts session");
    } else if (!callBindShortcuts()) {
        fail("the session bus refused the binding request");
    }
}

void ShortcutPortal::shortcutsBound(sd_bus_message* results) {
    int r = readVardict(results, [&](const std::string& key, const std::string& contents) {
        if (key != "shortcuts" || contents != "a(sa{sv})") return false;
        if (sd_bus_message_enter_container(results, 'v', contents.c_str()) < 0 ||
            sd_bus_message_enter_container(results, 'a', "(sa{sv})") < 0)
            return true;  // the read error shows in the next call
        while (sd_bus_message_enter_container(results, 'r', "sa{sv}") > 0) {
            const char* id = nullptr;
            if (sd_bus_message_read(results, "s", &id) < 0) break;
            std::string trigger;
            readVardict(results, [&](const std::string& name, const std::string& type) {
                return name == "trigger_description" && readStringVariant(results, type, &trigger);
            });
            if (Shortcut* shortcut = shortcutById(id ? id : "")) {
                // A bound shortcut without a description still acts.
                shortcut->trigger = trigger.empty() ? "bound" : trigger;
            }
            sd_bus_message_exit_container(results);
        }
        sd_bus_message_exit_container(results);
        sd_bus_message_exit_container(results);
        return true;
    });
    if (r < 0) {
        fail("the desktop portal's list of shortcuts could not be read");
    } else if (trigger(VK_F5).empty()) {
        fail("the desktop bound no shortcut for F5");
    } else {
        state_ = State::bound;
    }
}

int ShortcutPortal::onActivation(sd_bus_message* signal, void* self, sd_bus_error*) {
    auto* portal = static_cast<ShortcutPortal*>(self);
    const char* session = nullptr;
    const char* id = nullptr;
    uint64_t timestamp = 0;
    if (portal->state_ == State::unavailable || sd_bus_message_read(signal, "ost", &session, &id, &timestamp) < 0 ||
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
    if (portal->state_ != State::unavailable && path && portal->session_ == path)
        portal->fail("the desktop closed the shortcuts session");
    return 0;
}

void ShortcutPortal::fail(const std::string& reason) {
    if (state_ == State::unavailable) return;
    state_ = State::unavailable;
    reason_ = reason;
    // A key whose release can no longer arrive must not stay down.
    for (Shortcut& shortcut : shortcuts_) shortcut.held = false;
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

std::string ShortcutPortal::trigger(int virtualKey) const {
    const Shortcut* shortcut = shortcutOfKey(virtualKey);
    return shortcut ? shortcut->trigger : "";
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
