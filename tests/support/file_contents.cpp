#include "tests/support/file_contents.h"

#include <fstream>
#include <sstream>

namespace tovu::test {

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string binaryBytes() {
    std::string bytes;
    for (int i = 0; i < 4096; ++i) bytes += char((i * 7919 + 13) & 0xFF);
    return bytes;
}

}  // namespace tovu::test
