// The compiler's messages as the shader tools say them on standard error.
#pragma once

#include <set>
#include <string>

// Each line of messages not yet in printed, in order, and adds it there:
// the entry points of one file share their includes and functions, and a
// fault they have in common is said once.
void printNewLines(const std::string& messages, std::set<std::string>* printed);
