#include "tools/render_options.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/command_line_macros.h"

namespace {

bool parseNumber(const char* text, double* value) {
    char* end = nullptr;
    errno = 0;
    *value = std::strtod(text, &end);
    return end != text && *end == '\0' && errno == 0 && std::isfinite(*value);
}

bool parseCount(const char* text, long* value) {
    char* end = nullptr;
    errno = 0;
    *value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && errno == 0 && *value > 0;
}

// Where the one conversion of a pattern is: its start and length; false for
// none, more than one, or one other than [0][width]d.
bool findNumberConversion(const std::string& pattern, size_t* at, size_t* length) {
    int found = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') continue;
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[j]))) ++j;
        if (j >= pattern.size() || pattern[j] != 'd' || j - i > 4) return false;
        *at = i;
        *length = j - i + 1;
        ++found;
        i = j;
    }
    return found == 1;
}

struct Seen {
    bool time = false, frames = false, fps = false, start = false;
};

// One option with its value; false with *why for a bad one.
bool takeOption(const std::string& name, const char* value, RenderOptions* options, Seen* seen, std::string* why) {
    if (!value) {
        *why = name + " needs a value";
        return false;
    }
    bool ok = true;
    if (name == "-o") options->output = value;
    else if (name == "--scene") options->sceneOutput = value;
    else if (name == "-D") ok = addMacroDefinition(value, &options->macros);
    else if (name == "--time") ok = seen->time = parseNumber(value, &options->time);
    else if (name == "--frames") ok = seen->frames = parseCount(value, &options->frames);
    else if (name == "--fps") ok = seen->fps = parseNumber(value, &options->fps) && options->fps > 0;
    else if (name == "--start") ok = seen->start = parseNumber(value, &options->start);
    else if (name == "--filter" && std::strcmp(value, "none") == 0) options->linearFilter = false;
    else if (name == "--filter" && std::strcmp(value, "linear") == 0) options->linearFilter = true;
    else ok = false;
    if (!ok) *why = "bad value for " + name + ": '" + value + "'";
    return ok;
}

bool checkCombination(const Seen& seen, RenderOptions* options, std::string* why) {
    options->sequence = seen.frames;
    size_t at = 0, length = 0;
    if (seen.time && seen.frames) *why = "--time and --frames exclude each other";
    else if ((seen.fps || seen.start) && !seen.frames) *why = "--fps and --start go with --frames";
    else if (options->output.empty()) *why = "-o OUT.png is needed";
    else if (seen.frames && !findNumberConversion(options->output, &at, &length))
        *why = "with --frames, OUT needs one %d-style number for the frame (frame-%04d.png)";
    else return true;
    return false;
}

}  // namespace

bool parseRenderOptions(int argc, char** argv, RenderOptions* options, std::string* why) {
    Seen seen;
    std::vector<std::string> files;
    static const char* const withValue[] = {"-o",       "--scene", "-D",      "--time",
                                            "--frames", "--fps",   "--start", "--filter"};
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        bool takesValue = false;
        for (const char* name : withValue) takesValue = takesValue || argument == name;
        if (argument == "--help" || argument == "-h") {
            options->help = true;
        } else if (argument == "--version") {
            options->version = true;
        } else if (takesValue) {
            if (!takeOption(argument, i + 1 < argc ? argv[++i] : nullptr, options, &seen, why)) return false;
        } else if (argument.compare(0, 2, "-D") == 0 && argument.size() > 2) {
            if (!takeOption("-D", argument.c_str() + 2, options, &seen, why)) return false;
        } else if (argument.size() > 1 && argument[0] == '-') {
            *why = "unknown option " + argument;
            return false;
        } else {
            files.push_back(argument);
        }
    }
    if (options->help || options->version) return true;
    if (files.size() > 1) {
        *why = "one shader file at most";
        return false;
    }
    if (!files.empty()) options->file = files[0];
    return checkCombination(seen, options, why);
}

double secondsOfFrame(const RenderOptions& options, long k) {
    return options.sequence ? options.start + double(k) / options.fps : options.time;
}

bool numberedName(const std::string& pattern, long k, std::string* name) {
    size_t at = 0, length = 0;
    if (!findNumberConversion(pattern, &at, &length)) return false;
    char number[32];
    std::string conversion = pattern.substr(at, length - 1) + "ld";
    std::snprintf(number, sizeof number, conversion.c_str(), k);
    std::string result;
    // The rest is taken as it stands, "%%" as one "%".
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (i == at) {
            result += number;
            i += length - 1;
        } else if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == '%') {
            result += '%';
            ++i;
        } else {
            result += pattern[i];
        }
    }
    *name = result;
    return true;
}
