#include "gfx/gl/compile_messages.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

void CompileMessages::error(const std::string& file, int line, int column, const std::string& text) {
    items.push_back(CompileMessage{file, line, column, false, text});
}

void CompileMessages::warning(const std::string& file, int line, int column,
                              const std::string& text) {
    items.push_back(CompileMessage{file, line, column, true, text});
}

bool CompileMessages::hasError() const {
    for (const CompileMessage& item : items)
        if (!item.warning) return true;
    return false;
}

namespace {

std::string trimmed(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos) return "";
    size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

// "file:line: rest" with the file possibly holding colons itself; the line is
// the last ":digits:" run before the text.
bool splitPosition(const std::string& body, std::string* file, int* line, std::string* rest) {
    for (size_t colon = body.find(':'); colon != std::string::npos; colon = body.find(':', colon + 1)) {
        size_t digitsEnd = colon + 1;
        while (digitsEnd < body.size() && std::isdigit(static_cast<unsigned char>(body[digitsEnd])))
            ++digitsEnd;
        if (digitsEnd == colon + 1 || digitsEnd >= body.size() || body[digitsEnd] != ':') continue;
        *file = body.substr(0, colon);
        *line = std::atoi(body.c_str() + colon + 1);
        *rest = trimmed(body.substr(digitsEnd + 1));
        return true;
    }
    return false;
}

// glslang's "file(line): error at column C, HLSL parsing failed."
bool parseColumnNote(const std::string& text, std::string* file, int* line, int* column) {
    static const std::string marker = "): error at column ";
    size_t at = text.find(marker);
    size_t open = text.rfind('(', at);
    if (at == std::string::npos || open == std::string::npos) return false;
    *file = text.substr(0, open);
    *line = std::atoi(text.c_str() + open + 1);
    *column = std::atoi(text.c_str() + at + marker.size());
    return true;
}

// glslang writes "'token' : text"; only its spacing is tidied, and the one
// message that reads backwards is turned round.
std::string tidyText(std::string text) {
    size_t spaced = text.find("' : ");
    if (!text.empty() && text[0] == '\'' && spaced != std::string::npos) {
        std::string token = text.substr(0, spaced + 1);
        std::string rest = trimmed(text.substr(spaced + 4));
        // glslang's "';' : Expected" says what is missing, backwards.
        if (rest == "Expected") return "expected " + token;
        text = token + ": " + rest;
    }
    return trimmed(text);
}

}  // namespace

void addGlslangLog(const std::string& log, const std::string& fallbackFile,
                   CompileMessages* messages) {
    std::istringstream lines(log);
    std::string raw;
    while (std::getline(lines, raw)) {
        std::string text = trimmed(raw);
        bool warning = text.rfind("WARNING:", 0) == 0;
        bool error = text.rfind("ERROR:", 0) == 0;
        std::string file;
        int line = 0, column = 0;
        if (!warning && !error) {
            if (!parseColumnNote(text, &file, &line, &column)) continue;
            bool placed = false;
            for (CompileMessage& item : messages->items) {
                if (item.file == file && item.line == line) {
                    if (item.column == 1 && column > 1) item.column = column;
                    placed = true;
                }
            }
            // NOTE: glslang sometimes gives this note and no error of its own;
            // then it is the only place the fault is named. Beside an error
            // elsewhere (an include's line) it says nothing new.
            if (!placed && !messages->hasError())
                messages->error(file, line, column < 1 ? 1 : column, "syntax error");
            continue;
        }
        std::string body = trimmed(text.substr(warning ? 8 : 6)), rest;
        if (!splitPosition(body, &file, &line, &rest)) {
            bool summary = body.find("compilation errors") != std::string::npos ||
                           body.find("No code generated") != std::string::npos;
            if (error && !summary) messages->error(fallbackFile, 1, 1, tidyText(body));
            continue;
        }
        if (warning) messages->warning(file, line, 1, tidyText(rest));
        else messages->error(file, line, 1, tidyText(rest));
    }
}

std::string formatCompileMessages(const CompileMessages& messages) {
    std::string text;
    for (const CompileMessage& item : messages.items) {
        text += item.file + "(" + std::to_string(item.line) + "," + std::to_string(item.column) +
                "): " + (item.warning ? "warning: " : "error: ") + item.text + "\n";
    }
    return text;
}
