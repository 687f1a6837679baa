// What the benchmarks that reload a shader file round after round share:
// their command line, [--shader FILE] [--rounds N] [--no-shader-cache], and
// the count of cores they run on, which their figures are read against.
#pragma once

#include <string>

struct ReloadRunOptions {
    std::string shaderFile;
    int rounds;
    bool shaderCache = true;
};

// False for a command line that is not theirs, or fewer than one round.
bool parseReloadRunOptions(int argc, char** argv, ReloadRunOptions* options);

// The cores this process may run on; 0 when it cannot be told.
int usableCores();
