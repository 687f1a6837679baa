// The edits the benchmarks make to a shader file, as an artist would make
// them between two reloads: each value that an entry point returns is
// changed, which changes that entry's code and nothing else.
#pragma once

#include <functional>
#include <string>

// source with every "return X;" in the body of entry replaced by the
// statement that edit makes of X. Throws std::runtime_error when entry is
// missing or returns nothing.
std::string withReturnsEdited(const std::string& source, const std::string& entry,
                              const std::function<std::string(const std::string& value)>& edit);

// Every value multiplied by factor: "return factor * (X);".
std::string withReturnsScaled(const std::string& source, const std::string& entry, const std::string& factor);

// Every value's fourth component multiplied by alpha, the first three kept
// as they are computed.
std::string withReturnedAlphaScaled(const std::string& source, const std::string& entry, const std::string& alpha);

// The text of a file; throws std::runtime_error when it cannot be read.
std::string readTextFile(const std::string& path);
// Writes it whole in place; throws std::runtime_error when it cannot.
void writeTextFile(const std::string& path, const std::string& text);
