// The entry points of a file compiled ahead of their calls. A load asks for
// a file's entry points one after the other, and the next load asks for the
// same ones: the first call of a load starts all that the last loads asked
// for, at once, on the compile lanes, and each later call takes its result.
// A result is taken only while every file its compile read reads as it did
// then, so that it is what a compile at the call would give, byte code and
// messages alike; a result kept from an earlier load is taken the same way,
// so that an entry point whose files did not change keeps its byte code. A
// failure of the helper or of the time limit is only ever the result of the
// call that waited for it. Compiles with an include handler of the caller's
// never come here: the handler is asked at the call, as it expects.
#pragma once

#include <string>
#include <vector>

#include "gfx/hlsl/compile_pipeline.h"

// source.text as the caller has just read it. *filesOnDisk gets the files
// the compile read or looked for, the main file first, as a compile at the
// call would have them.
HlslCompileResult compileAhead(const HlslSource& source, std::vector<std::string>* filesOnDisk);
