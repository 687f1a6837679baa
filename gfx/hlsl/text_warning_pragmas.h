// #pragma warning(SPECIFIER : NUMBERS [; SPECIFIER : NUMBERS ...]), as the
// era's compiler documents it: from the pragma on, the warnings of those
// numbers are not given (disable), given once (once), given as errors
// (error) or as they come (default, or a level 1 to 4). A number below
// 1000 has 4000 added; one above 4699 (code generation's) is set only by
// a pragma outside function definitions. push and pop are the C++
// compiler's, which HLSL's does not take: they change nothing.
#pragma once

#include <string>
#include <vector>

#include "gfx/hlsl/messages.h"
#include "gfx/hlsl/text_edits.h"
#include "gfx/hlsl/text_places.h"

enum class WarningState { shown, disabled, once, error };

struct WarningPragma {
    int line;  // of the preprocessed text, from 1
    std::vector<std::pair<int, WarningState>> changes;
};
using WarningPragmas = std::vector<WarningPragma>;

// The warning pragmas among the directives of the text; they go from it.
WarningPragmas takeWarningPragmas(Source& source);

// Each warning of *messages as the pragmas in force at its place say:
// dropped, kept once, or made an error. `places` finds the line of the
// preprocessed text that a message's place is. Whether a warning was made
// an error.
bool applyWarningPragmas(const WarningPragmas& pragmas, const ParsedPlaces& places, CompileMessages* messages);
