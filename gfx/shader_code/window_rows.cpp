#include "gfx/shader_code/window_rows.h"

#include <cctype>
#include <cstring>

const char kWindowHeightUniform[] = "tovu_windowHeight";

namespace {

bool isIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The start of the next whole-word occurrence of name at or after from.
size_t findWord(const std::string& text, const std::string& name, size_t from) {
    for (size_t at = text.find(name, from); at != std::string::npos; at = text.find(name, at + 1)) {
        bool startsWord = at == 0 || !isIdentifierChar(text[at - 1]);
        bool endsWord = at + name.size() >= text.size() || !isIdentifierChar(text[at + name.size()]);
        if (startsWord && endsWord) return at;
    }
    return std::string::npos;
}

// Every gl_FragCoord becomes the position in Direct3D's rows. True when
// there was one.
bool renameFragCoord(std::string* source) {
    static const std::string kBuiltIn = "gl_FragCoord", kOurs = "tovu_FragCoord";
    bool found = false;
    for (size_t at = findWord(*source, kBuiltIn, 0); at != std::string::npos;
         at = findWord(*source, kBuiltIn, at + kOurs.size())) {
        source->replace(at, kBuiltIn.size(), kOurs);
        found = true;
    }
    return found;
}

// Every call of a vertical derivative, dFdy(...) and its fine and coarse
// forms, is multiplied by the rows' direction. True when there was one.
bool turnVerticalDerivatives(std::string* source) {
    bool found = false;
    for (const char* name : {"dFdy", "dFdyFine", "dFdyCoarse"}) {
        const std::string call = name;
        for (size_t at = findWord(*source, call, 0); at != std::string::npos; at = findWord(*source, call, at)) {
            size_t open = source->find_first_not_of(" \t\n", at + call.size());
            if (open == std::string::npos || (*source)[open] != '(') {
                at += call.size();
                continue;
            }
            int depth = 0;
            size_t close = open;
            for (; close < source->size(); ++close) {
                if ((*source)[close] == '(') ++depth;
                if ((*source)[close] == ')' && --depth == 0) break;
            }
            if (close == source->size()) return false;
            source->insert(close + 1, ")");
            source->insert(at, "(tovu_rowDirection * ");
            at += std::strlen("(tovu_rowDirection * ") + call.size();
            found = true;
        }
    }
    return found;
}

// Where declarations may go: after "#version" and any "#extension" lines.
size_t afterDirectives(const std::string& source) {
    size_t at = 0;
    while (at < source.size() && source[at] == '#') {
        size_t end = source.find('\n', at);
        if (end == std::string::npos) return std::string::npos;
        at = end + 1;
    }
    return at;
}

}  // namespace

bool followWindowRows(std::string* source) {
    const std::string mainStart = "void main()\n{\n";
    if (source->compare(0, 9, "#version ") != 0 || source->find(mainStart) == std::string::npos) return false;
    bool position = renameFragCoord(source);
    bool derivative = turnVerticalDerivatives(source);
    if (!position && !derivative) return true;
    std::string declarations = std::string("uniform float ") + kWindowHeightUniform + ";\n";
    std::string assignments;
    if (position) {
        declarations += "vec4 tovu_FragCoord;\n";
        // NOTE: gl_FragCoord.y is a row's centre (k + 0.5), so height - y is
        // the centre of the same row counted from the top, exactly.
        assignments += std::string("    tovu_FragCoord = ") + kWindowHeightUniform + " > 0.0 ? vec4(gl_FragCoord.x, " +
                       kWindowHeightUniform + " - gl_FragCoord.y, gl_FragCoord.zw) : gl_FragCoord;\n";
    }
    if (derivative) {
        declarations += "float tovu_rowDirection;\n";
        assignments += std::string("    tovu_rowDirection = ") + kWindowHeightUniform + " > 0.0 ? -1.0 : 1.0;\n";
    }
    // First in main, before the inputs computed from the position.
    source->insert(source->find(mainStart) + mainStart.size(), assignments);
    size_t where = afterDirectives(*source);
    if (where == std::string::npos) return false;
    source->insert(where, declarations);
    return true;
}
