// Reading the a{sv} dictionaries that desktop portals put in their calls and
// answers (options, results, a shortcut's properties) with sd-bus: one
// reader for the portal client and for the portal that the tests serve.
#pragma once

#include <functional>
#include <string>

#include <systemd/sd-bus.h>

// Calls visit(key, contents) for every entry of the a{sv} at the read
// position, with the message at the entry's variant (contents is its
// signature); visit reads the variant, or returns false to have it skipped.
// Answers sd-bus's result: negative on a malformed message.
int readBusDictionary(sd_bus_message* m,
                      const std::function<bool(const std::string& key, const std::string& contents)>& visit);

// A string variant; object paths are taken too, since portals of different
// versions give the session handle as either.
bool readStringVariant(sd_bus_message* m, const std::string& contents, std::string* out);
