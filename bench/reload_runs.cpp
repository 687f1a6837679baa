#include "bench/reload_runs.h"

#include <sched.h>

#include <cstdlib>

bool parseReloadRunOptions(int argc, char** argv, ReloadRunOptions* options) {
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        if (name == "--no-shader-cache") {
            options->shaderCache = false;
            continue;
        }
        if (i + 1 >= argc) return false;
        std::string value = argv[++i];
        if (name == "--shader") options->shaderFile = value;
        else if (name == "--rounds") options->rounds = std::atoi(value.c_str());
        else return false;
    }
    return options->rounds > 0;
}

int usableCores() {
    cpu_set_t set;
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
}
