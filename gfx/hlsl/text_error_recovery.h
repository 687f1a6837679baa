// Every error of a compile, not only the first: glslang's HLSL parser stops
// at the first fault, so the compile parses again with that fault mended
// in a copy of the author's text, as little as lets the parser go on
// without a fault of the mend's own (an unknown name becomes 0, a call of
// an unknown function a parenthesised expression, a missing ';' is put in,
// a broken statement is blanked). Every mend keeps the lines where they
// are, so that the next fault is reported at its own line.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "gfx/hlsl/messages.h"
#include "gfx/hlsl/source_text.h"

struct SourceEdit {
    size_t begin, end;  // bytes of the author's text, BOM left out
    std::string replacement;
    // The statement the mend is in: a later fault there is the mend's own.
    size_t statementBegin = 0, statementEnd = 0;
};

// The mends so far, by the file name messages give.
using SourceEdits = std::map<std::string, std::vector<SourceEdit>>;

// At most this many parses of one compile.
constexpr int kMaxParses = 16;

// The text of `file` with its mends.
std::string withEdits(const std::string& text, const std::string& file, const SourceEdits& edits);

// Adds to *messages what `found` holds that neither it nor *dropped does,
// putting the faults the mends made (in a statement a mend changed, or a
// function without its return once anything was mended) in *dropped
// instead: they are noise to the author. Returns the first of those new
// errors, the next to mend; null when there is none, when the last mend did
// not get the parser further.
const CompileMessage* takeNewMessages(const CompileMessages& found, const SourceTexts& texts, const SourceEdits& edits,
                                      CompileMessages* messages, CompileMessages* dropped);

// In the order of the text within each file, the files in the order their
// first message came.
void sortByPlace(CompileMessages* messages);

// A mend for `error`; false when there is none that would not make noise of
// its own (an end of file, an include, a fault the mends do not know).
bool addRecoveryEdit(const CompileMessage& error, const SourceTexts& texts, SourceEdits* edits);
