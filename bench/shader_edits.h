// The edits the benchmarks make to a shader file, as an artist would make
// them between two reloads: each value that an entry point returns is
// multiplied by a factor, which changes that entry's code and nothing else.
#pragma once

#include <string>

// source with every "return X;" in the body of entry made
// "return factor * (X);". Throws std::runtime_error when entry is missing or
// returns nothing.
std::string withReturnsScaled(const std::string& source, const std::string& entry, const std::string& factor);

// The text of a file; throws std::runtime_error when it cannot be read.
std::string readTextFile(const std::string& path);
// Writes it whole in place; throws std::runtime_error when it cannot.
void writeTextFile(const std::string& path, const std::string& text);
