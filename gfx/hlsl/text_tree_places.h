// glslang's tree of the text that the text stage made, its places moved to
// the columns where the author wrote them (text_places.h): the checks on the
// tree (tree_*.h) and the places of the globals then point at the author's
// tokens, a token of a macro's expansion at the macro's use.
#pragma once

#include <glslang/Include/intermediate.h>

#include "gfx/hlsl/text_places.h"

// The places that fell in a macro's expansion go into *expansions.
void placeTreeAtAuthorsColumns(TIntermNode* root, const ParsedPlaces& places, ExpansionPlaces* expansions);
