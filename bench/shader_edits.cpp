#include "bench/shader_edits.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

std::string withReturnsEdited(const std::string& source, const std::string& entry,
                              const std::function<std::string(const std::string& value)>& edit) {
    // The entry's definition: its name followed by its parameter list, at
    // the start of its line after the return type.
    size_t start = source.find(" " + entry + "(");
    if (start == std::string::npos) throw std::runtime_error("the shader has no " + entry + " to edit");
    // The body ends at the first closing brace at the start of a line.
    size_t end = source.find("\n}", start);
    std::string edited = source;
    int returns = 0;
    // The search goes on after each replacement, which may hold a return.
    for (size_t at = edited.find("return ", start); at != std::string::npos && at < end;
         at = edited.find("return ", at)) {
        size_t semicolon = edited.find(';', at);
        std::string replacement = edit(edited.substr(at + 7, semicolon - at - 7));
        edited.replace(at, semicolon + 1 - at, replacement);
        end += replacement.size() - (semicolon + 1 - at);
        at += replacement.size();
        ++returns;
    }
    if (returns == 0) throw std::runtime_error(entry + " returns nothing to edit");
    return edited;
}

std::string withReturnsScaled(const std::string& source, const std::string& entry, const std::string& factor) {
    return withReturnsEdited(source, entry,
                             [&](const std::string& value) { return "return " + factor + " * (" + value + ");"; });
}

std::string withReturnedAlphaScaled(const std::string& source, const std::string& entry, const std::string& alpha) {
    return withReturnsEdited(source, entry, [&](const std::string& value) {
        return "{ float4 edited = " + value + "; edited.w *= " + alpha + "; return edited; }";
    });
}

std::string readTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) throw std::runtime_error("cannot read " + path);
    return text.str();
}

void writeTextFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path);
}
