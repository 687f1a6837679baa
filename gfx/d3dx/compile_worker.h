// Compiles away from the caller's process: glslang crashes on some inputs
// and could loop on others, and neither may take the program down. A helper
// process is started at the first compile and again after it died; each
// compile has a time limit. Includes are served from the calling process,
// so the helper reads and writes no file.
#pragma once

#include "gfx/d3dx/compile_worker_process.h"
#include "gfx/hlsl/compile_pipeline.h"

// A crash, a timeout or the memory limit of the helper is a failing result
// whose message says so; so is a helper that cannot be started, since the
// compile never runs in the caller's process. A helper that died between
// two compiles is replaced, and the compile retried once, before a crash is
// blamed on the file.
HlslCompileResult compileIsolated(const HlslSource& source, const IncludeSource& includes);

// The same on a helper of the caller's own, so that several compiles can
// run at once, each on its own helper in a thread of its own. *answered
// (where given) tells a result the helper's compile gave from a failure of
// the helper or of the time limit, which a later try might not repeat.
HlslCompileResult compileIsolatedOn(WorkerProcess* worker, const HlslSource& source, const IncludeSource& includes,
                                    bool* answered);

// Starts a helper for worker, if it has none, without a compile; empty once
// it runs, else why it does not.
std::string startCompileHelper(WorkerProcess* worker);

// The process is ending: no helper is started again, so that a compile cut
// short (its helper killed) ends at once instead of trying a fresh helper.
void stopStartingCompileHelpers();
