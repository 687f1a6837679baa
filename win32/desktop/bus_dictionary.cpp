#include "win32/desktop/bus_dictionary.h"

int readBusDictionary(sd_bus_message* m,
                      const std::function<bool(const std::string& key, const std::string& contents)>& visit) {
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

bool readStringVariant(sd_bus_message* m, const std::string& contents, std::string* out) {
    if (contents != "s" && contents != "o") return false;
    const char* text = nullptr;
    if (sd_bus_message_read(m, "v", contents.c_str(), &text) < 0 || !text) return false;
    *out = text;
    return true;
}
