// tovu-render's command line.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/command_line_macros.h"

struct RenderOptions {
    std::string file = "main.fx";
    std::string output;
    std::string sceneOutput;  // the float scene target as PFM, or empty
    CommandLineMacros macros;
    bool linearFilter = false;
    bool sequence = false;  // --frames: OUT holds a %d-style number
    double time = 0.0;      // of the one frame
    long frames = 1;
    double fps = 60.0;
    double start = 0.0;
    bool help = false;
    bool version = false;
};

// False with the reason in *why for a command line that is not tovu-render's.
bool parseRenderOptions(int argc, char** argv, RenderOptions* options, std::string* why);

// The seconds that c0.x holds in frame k of the run.
double secondsOfFrame(const RenderOptions& options, long k);

// OUT with frame k's number put in; false when OUT has no single %d-style
// conversion (%d, %4d, %04d) or has another one.
bool numberedName(const std::string& pattern, long k, std::string* name);
