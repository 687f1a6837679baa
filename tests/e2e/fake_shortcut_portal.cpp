#include "tests/e2e/fake_shortcut_portal.h"

#include <cstring>
#include <stdexcept>

#include "win32/desktop/bus_dictionary.h"

namespace tovu::test {

namespace {

const char kPath[] = "/org/freedesktop/portal/desktop";
const char kInterface[] = "org.freedesktop.portal.GlobalShortcuts";

void check(int r, const char* what) {
    if (r < 0) throw std::runtime_error(std::string("fake portal: ") + what + ": " + std::strerror(-r));
}

int readShortcuts(sd_bus_message* m, std::vector<FakeShortcutPortal::Shortcut>* out);

// The entries of an a{sv} whose values are strings or object paths, and a
// list of shortcuts under "shortcuts"; others are skipped.
int readDict(sd_bus_message* m, std::map<std::string, std::string>* out,
             std::vector<FakeShortcutPortal::Shortcut>* shortcuts = nullptr) {
    int listFailure = 0;
    int r = readBusDictionary(m, [&](const std::string& key, const std::string& contents) {
        std::string text;
        if (readStringVariant(m, contents, &text)) {
            (*out)[key] = text;
            return true;
        }
        if (!shortcuts || key != "shortcuts" || contents != "a(sa{sv})") return false;
        int step = sd_bus_message_enter_container(m, 'v', contents.c_str());
        if (step >= 0) step = readShortcuts(m, shortcuts);
        if (step >= 0) step = sd_bus_message_exit_container(m);
        if (step < 0) listFailure = step;
        return true;
    });
    return r < 0 ? r : listFailure;
}

int readShortcuts(sd_bus_message* m, std::vector<FakeShortcutPortal::Shortcut>* out) {
    int r = sd_bus_message_enter_container(m, 'a', "(sa{sv})");
    if (r < 0) return r;
    while ((r = sd_bus_message_enter_container(m, 'r', "sa{sv}")) > 0) {
        const char* id = nullptr;
        if ((r = sd_bus_message_read(m, "s", &id)) < 0) return r;
        FakeShortcutPortal::Shortcut shortcut{id, {}};
        if ((r = readDict(m, &shortcut.properties)) < 0) return r;
        out->push_back(shortcut);
        if ((r = sd_bus_message_exit_container(m)) < 0) return r;
    }
    if (r < 0) return r;
    return sd_bus_message_exit_container(m);
}

const sd_bus_vtable kShortcutsVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("CreateSession", "a{sv}", "o", nullptr, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("BindShortcuts", "oa(sa{sv})sa{sv}", "o", nullptr, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

const sd_bus_vtable kSessionVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Close", "", "", nullptr, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

}  // namespace

FakeShortcutPortal::FakeShortcutPortal(const std::string& busAddress, Answer answer) : answer_(answer) {
    check(sd_bus_new(&bus_), "sd_bus_new");
    check(sd_bus_set_address(bus_, busAddress.c_str()), "address");
    check(sd_bus_set_bus_client(bus_, 1), "bus client");
    check(sd_bus_start(bus_), "connect");
    // The handlers are set here: the vtable is a constant table.
    static sd_bus_vtable vtable[sizeof kShortcutsVtable / sizeof kShortcutsVtable[0]];
    std::memcpy(vtable, kShortcutsVtable, sizeof vtable);
    vtable[1].x.method.handler = onCreateSession;
    vtable[2].x.method.handler = onBindShortcuts;
    // A portal without the interface still has its object, with another one.
    const char* interface = answer == Answer::noShortcutsInterface ? "org.freedesktop.portal.Settings" : kInterface;
    check(sd_bus_add_object_vtable(bus_, nullptr, kPath, interface, vtable, this), "object");
    static sd_bus_vtable sessionVtable[sizeof kSessionVtable / sizeof kSessionVtable[0]];
    std::memcpy(sessionVtable, kSessionVtable, sizeof sessionVtable);
    sessionVtable[1].x.method.handler = onCloseSession;
    check(sd_bus_add_fallback_vtable(bus_, nullptr, "/org/freedesktop/portal/desktop/session",
                                     "org.freedesktop.portal.Session", sessionVtable, nullptr, this),
          "session object");
    check(sd_bus_request_name(bus_, "org.freedesktop.portal.Desktop", 0), "name");
}

FakeShortcutPortal::~FakeShortcutPortal() { sd_bus_flush_close_unref(bus_); }

bool FakeShortcutPortal::serveUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        while (sd_bus_process(bus_, nullptr) > 0) {
        }
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        sd_bus_wait(bus_, 20000);
    }
}

const FakeShortcutPortal::Call* FakeShortcutPortal::call(const std::string& member) const {
    for (const Call& c : calls_)
        if (c.member == member) return &c;
    return nullptr;
}

std::string FakeShortcutPortal::requestPath(sd_bus_message* m, const std::string& token) const {
    std::string sender = sd_bus_message_get_sender(m) + 1;
    for (char& c : sender)
        if (c == '.') c = '_';
    return std::string(kPath) + "/request/" + sender + "/" + token;
}

int FakeShortcutPortal::onCreateSession(sd_bus_message* m, void* self, sd_bus_error*) {
    return static_cast<FakeShortcutPortal*>(self)->createSession(m);
}

int FakeShortcutPortal::onBindShortcuts(sd_bus_message* m, void* self, sd_bus_error*) {
    return static_cast<FakeShortcutPortal*>(self)->bindShortcuts(m);
}

int FakeShortcutPortal::onCloseSession(sd_bus_message* m, void* self, sd_bus_error*) {
    auto* portal = static_cast<FakeShortcutPortal*>(self);
    Call call{"Close", sd_bus_message_get_sender(m), {}, {}, sd_bus_message_get_path(m), {}};
    portal->calls_.push_back(call);
    return sd_bus_reply_method_return(m, "");
}

int FakeShortcutPortal::createSession(sd_bus_message* m) {
    Call call{"CreateSession", sd_bus_message_get_sender(m), {}, {}, {}, {}};
    int r = readDict(m, &call.options, &call.shortcuts);
    if (r < 0) return r;
    calls_.push_back(call);
    std::string request = requestPath(m, call.options["handle_token"]);
    std::string sender = request.substr(std::strlen(kPath) + 9);
    sender = sender.substr(0, sender.find('/'));
    if ((r = sd_bus_reply_method_return(m, "o", request.c_str())) < 0) return r;
    if (answer_ == Answer::refuseSession)
        return sd_bus_emit_signal(bus_, request.c_str(), "org.freedesktop.portal.Request", "Response", "ua{sv}", 2u, 0);
    session_ = std::string(kPath) + "/session/" + sender + "/" + call.options["session_handle_token"];
    if (answer_ != Answer::bindAtSession) {
        // NOTE: as a string, the type the interface's first versions gave it.
        return sd_bus_emit_signal(bus_, request.c_str(), "org.freedesktop.portal.Request", "Response", "ua{sv}", 0u, 1,
                                  "session_handle", "s", session_.c_str());
    }
    sd_bus_message* response = nullptr;
    r = sd_bus_message_new_signal(bus_, &response, request.c_str(), "org.freedesktop.portal.Request", "Response");
    r = r < 0 ? r : sd_bus_message_append(response, "u", 0u);
    r = r < 0 ? r : sd_bus_message_open_container(response, 'a', "{sv}");
    r = r < 0 ? r : sd_bus_message_append(response, "{sv}", "session_handle", "s", session_.c_str());
    r = r < 0 ? r : appendBound(response, call.shortcuts);
    r = r < 0 ? r : sd_bus_message_close_container(response);
    r = r < 0 ? r : sd_bus_send(bus_, response, nullptr);
    sd_bus_message_unref(response);
    return r;
}

int FakeShortcutPortal::bindShortcuts(sd_bus_message* m) {
    Call call{"BindShortcuts", sd_bus_message_get_sender(m), {}, {}, {}, {}};
    const char* session = nullptr;
    int r = sd_bus_message_read(m, "o", &session);
    if (r < 0) return r;
    call.session = session;
    if ((r = readShortcuts(m, &call.shortcuts)) < 0) return r;
    const char* parent = nullptr;
    if ((r = sd_bus_message_read(m, "s", &parent)) < 0) return r;
    call.parentWindow = parent;
    if ((r = readDict(m, &call.options)) < 0) return r;
    calls_.push_back(call);

    std::string request = requestPath(m, call.options["handle_token"]);
    if ((r = sd_bus_reply_method_return(m, "o", request.c_str())) < 0) return r;
    if (answer_ == Answer::refuseBinding)
        return sd_bus_emit_signal(bus_, request.c_str(), "org.freedesktop.portal.Request", "Response", "ua{sv}", 1u, 0);

    sd_bus_message* response = nullptr;
    r = sd_bus_message_new_signal(bus_, &response, request.c_str(), "org.freedesktop.portal.Request", "Response");
    r = r < 0 ? r : sd_bus_message_append(response, "u", 0u);
    r = r < 0 ? r : sd_bus_message_open_container(response, 'a', "{sv}");
    r = r < 0 ? r : appendBound(response, call.shortcuts);
    r = r < 0 ? r : sd_bus_message_close_container(response);
    r = r < 0 ? r : sd_bus_send(bus_, response, nullptr);
    sd_bus_message_unref(response);
    return r;
}

int FakeShortcutPortal::appendBound(sd_bus_message* response, const std::vector<Shortcut>& asked) const {
    int r = sd_bus_message_open_container(response, 'e', "sv");
    r = r < 0 ? r : sd_bus_message_append(response, "s", "shortcuts");
    r = r < 0 ? r : sd_bus_message_open_container(response, 'v', "a(sa{sv})");
    r = r < 0 ? r : sd_bus_message_open_container(response, 'a', "(sa{sv})");
    for (size_t i = answer_ == Answer::bindAllButTheFirst ? 1 : 0; i < asked.size() && r >= 0; ++i) {
        std::map<std::string, std::string> properties = asked[i].properties;
        std::string trigger = "Press " + properties["preferred_trigger"];
        if (answer_ == Answer::bindWithoutTriggers) {
            r = sd_bus_message_append(response, "(sa{sv})", asked[i].id.c_str(), 1, "description", "s",
                                      properties["description"].c_str());
        } else {
            r = sd_bus_message_append(response, "(sa{sv})", asked[i].id.c_str(), 2, "description", "s",
                                      properties["description"].c_str(), "trigger_description", "s", trigger.c_str());
        }
    }
    for (int i = 0; i < 3 && r >= 0; ++i) r = sd_bus_message_close_container(response);
    return r;
}

void FakeShortcutPortal::signal(const char* member, const std::string& shortcutId) {
    check(sd_bus_emit_signal(bus_, kPath, kInterface, member, "osta{sv}", session_.c_str(), shortcutId.c_str(),
                             timestamp_++, 0),
          member);
    check(sd_bus_flush(bus_), "flush");
}

void FakeShortcutPortal::closeSession() {
    check(sd_bus_emit_signal(bus_, session_.c_str(), "org.freedesktop.portal.Session", "Closed", "a{sv}", 0), "Closed");
    check(sd_bus_flush(bus_), "flush");
}

void FakeShortcutPortal::changeShortcuts(const std::vector<std::pair<std::string, std::string>>& triggers) {
    sd_bus_message* changed = nullptr;
    check(sd_bus_message_new_signal(bus_, &changed, kPath, kInterface, "ShortcutsChanged"), "ShortcutsChanged");
    int r = sd_bus_message_append(changed, "o", session_.c_str());
    r = r < 0 ? r : sd_bus_message_open_container(changed, 'a', "(sa{sv})");
    for (const auto& [id, trigger] : triggers) {
        r = r < 0 ? r
                  : sd_bus_message_append(changed, "(sa{sv})", id.c_str(), 1, "trigger_description", "s",
                                          trigger.c_str());
    }
    r = r < 0 ? r : sd_bus_message_close_container(changed);
    r = r < 0 ? r : sd_bus_send(bus_, changed, nullptr);
    sd_bus_message_unref(changed);
    check(r, "ShortcutsChanged");
    check(sd_bus_flush(bus_), "flush");
}

}  // namespace tovu::test
