#include "bench/shader_edits.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

std::string withReturnsScaled(const std::string& source, const std::string& entry, const std::string& factor) {
    // The entry's definition: its name followed by its parameter list, at
    // the start of its line after the return type.
    size_t start = source.find(" " + entry + "(");
    if (start == std::string::npos) throw std::runtime_error("the shader has no " + entry + " to edit");
    // The body ends at the first closing brace at the start of a line.
    size_t end = source.find("\n}", start);
    std::string edited = source;
    int returns = 0;
    for (size_t at = edited.find("return ", start); at != std::string::npos && at < end;
         at = edited.find("return ", at + 1)) {
        size_t semicolon = edited.find(';', at);
        std::string value = edited.substr(at + 7, semicolon - at - 7);
        std::string replacement = "return " + factor + " * (" + value + ")";
        edited.replace(at, semicolon - at, replacement);
        end += replacement.size() - (semicolon - at);
        ++returns;
    }
    if (returns == 0) throw std::runtime_error(entry + " returns nothing to edit");
    return edited;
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
