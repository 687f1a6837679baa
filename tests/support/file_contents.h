// Files as the tests read and write them: the whole of a file, and bytes
// that are no text at all, for the programs that must refuse them.
#pragma once

#include <string>

namespace tovu::test {

// The file's bytes as they are; "" when it cannot be read.
std::string fileText(const std::string& path);

// 4 KB of every byte value in no order a text would have.
std::string binaryBytes();

}  // namespace tovu::test
