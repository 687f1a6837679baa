// Scripted outcomes of calls into the fakes, shared by the Win32 fake and the
// fake Direct3D: "the second CreateTexture fails", "every
// CreateWindowExA returns null".
#pragma once

#include <cstdint>
#include <string>

// The nth call (counted from 1) of call, or every call when nth is 0, leaves
// its out-pointer null and returns result. Win32 functions that answer a
// handle or an atom return 0 instead, whatever result says; DefWindowProcA
// answers result after its default behaviour.
void scriptOutcome(const std::string& call, int nth, int32_t result);

// Counts one call of call; true, with the result, when it is scripted.
bool takeScriptedOutcome(const std::string& call, int32_t* result);

// How many times call was made since the last reset.
int callCount(const std::string& call);

void clearScriptedOutcomes();
