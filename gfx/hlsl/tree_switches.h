// What the era's compiler refuses in a switch and glslang takes: a switch
// without a case; a case with statements that does not end in a break or a
// return (X3533 "non-empty case statements must have break or return", a
// discard not counting), which would fall through into the next (X3537
// "Fall-throughs in switch statements are not allowed."); a continue inside
// a switch (X3708 "continue cannot be used in a switch"); a selector of a
// floating-point type in shader models 2 and 3. The codes and words are the
// era's compiler's, as its output in public logs shows them; falling
// through is allowed only from a case without statements, as the
// documentation of the switch instructions says.
#pragma once

#include "gfx/hlsl/messages.h"
#include "gfx/hlsl/source_text.h"

class TIntermNode;

void refuseSwitchesTheErasCompilerRefused(TIntermNode* root, const SourceTexts& sources, CompileMessages* messages);
