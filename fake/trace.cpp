#include "fake/trace.h"

#include <unistd.h>
#include <cstdio>
#include <map>

namespace {

struct TraceState {
    std::vector<std::string> lines;
    std::map<const void*, std::string> names;
    std::map<const void*, std::string> permanentNames;
    std::map<std::string, int> namesPerKind;
    // Console capture: the private file and how much of it was taken in.
    FILE* capture = nullptr;
    int savedStdout = -1;
    long takenIn = 0;
    std::function<void(const std::string&)> observer;
    bool observing = false;
};

// NOTE: a function-local static, because the program's static initializers
// (the window class) call into the fakes before main.
TraceState& state() {
    static TraceState instance;
    return instance;
}

std::string escapedText(const std::string& text) {
    std::string escaped;
    for (unsigned char c : text) {
        if (c == '\n') {
            escaped += "\\n";
        } else if (c == '"' || c == '\\') {
            escaped += '\\';
            escaped += (char)c;
        } else if (c < 0x20) {
            char code[8];
            snprintf(code, sizeof code, "\\x%02X", c);
            escaped += code;
        } else {
            escaped += (char)c;
        }
    }
    return escaped;
}

std::string readCaptureFrom(long offset) {
    std::string text;
    char chunk[4096];
    ssize_t got;
    while ((got = pread(fileno(state().capture), chunk, sizeof chunk, offset)) > 0) {
        text.append(chunk, (size_t)got);
        offset += got;
    }
    return text;
}

// One trace line per console line, so that a test can compare whole lines.
// NOTE: stdout is not flushed here: only what the program itself has written
// out reaches the trace, so a line left waiting in the buffer shows as
// missing (when stdout is not a terminal, as under ctest).
void takeInConsoleOutput() {
    TraceState& s = state();
    if (!s.capture) {
        return;
    }
    std::string text = readCaptureFrom(s.takenIn);
    s.takenIn += (long)text.size();
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find('\n', begin);
        end = end == std::string::npos ? text.size() : end + 1;
        s.lines.push_back("console \"" + escapedText(text.substr(begin, end - begin)) + "\"");
        begin = end;
    }
}

}  // namespace

const std::vector<std::string>& fakeTrace() {
    takeInConsoleOutput();
    return state().lines;
}

void traceLine(const std::string& line) {
    takeInConsoleOutput();
    TraceState& s = state();
    s.lines.push_back(line);
    if (s.observer && !s.observing) {
        // The observer may throw to end a program that runs on.
        struct Observing {
            bool& flag;
            ~Observing() { flag = false; }
        } observing{s.observing};
        s.observing = true;
        s.observer(line);
    }
}

void observeTrace(std::function<void(const std::string& line)> observer) { state().observer = std::move(observer); }

void clearTrace() {
    takeInConsoleOutput();
    state().lines.clear();
}

void startConsoleCapture() {
    TraceState& s = state();
    if (s.capture) {
        return;
    }
    fflush(stdout);
    s.capture = tmpfile();
    if (!s.capture) {
        return;
    }
    s.savedStdout = dup(fileno(stdout));
    dup2(fileno(s.capture), fileno(stdout));
    s.takenIn = 0;
}

void stopConsoleCapture() {
    TraceState& s = state();
    if (!s.capture) {
        return;
    }
    fflush(stdout);
    std::string rest = readCaptureFrom(s.takenIn);
    dup2(s.savedStdout, fileno(stdout));
    close(s.savedStdout);
    fclose(s.capture);
    s.capture = nullptr;
    s.savedStdout = -1;
    fwrite(rest.data(), 1, rest.size(), stdout);
    fflush(stdout);
}

std::string nameNewObject(const void* object, const std::string& kind) {
    TraceState& s = state();
    std::string name = kind + std::to_string(++s.namesPerKind[kind]);
    s.names[object] = name;
    return name;
}

void namePermanently(const void* object, const std::string& name) { state().permanentNames[object] = name; }

std::string nameOf(const void* object) {
    if (!object) {
        return "null";
    }
    TraceState& s = state();
    auto named = s.names.find(object);
    if (named != s.names.end()) {
        return named->second;
    }
    auto permanent = s.permanentNames.find(object);
    if (permanent != s.permanentNames.end()) {
        return permanent->second;
    }
    return "unknown";
}

void forgetNames() {
    state().names.clear();
    state().namesPerKind.clear();
}

std::string quoted(const char* text) { return text ? "\"" + escapedText(text) + "\"" : "null"; }

std::string hexNumber(uint64_t value) {
    char text[24];
    snprintf(text, sizeof text, "0x%llx", (unsigned long long)value);
    return text;
}

std::string resultText(int32_t hresult) { return hresult == 0 ? "0" : hexNumber((uint32_t)hresult); }

std::string floatText(float value) {
    char text[32];
    snprintf(text, sizeof text, "%.9g", value);
    return text;
}
