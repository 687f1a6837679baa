#include "tests/support/temporary_directory.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace tovu::test {

TemporaryDirectory::TemporaryDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tovu-test-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) throw std::runtime_error(std::string("mkdtemp: ") + strerror(errno));
    path_ = name.data();
}

TemporaryDirectory::~TemporaryDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void TemporaryDirectory::writeFile(const std::string& name, const std::string& contents) const {
    std::string partial = pathOf("." + name + ".partial");
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << contents;
        if (!out.flush()) throw std::runtime_error("cannot write " + partial);
    }
    std::filesystem::rename(partial, pathOf(name));
}

void TemporaryDirectory::removeFile(const std::string& name) const { std::filesystem::remove(pathOf(name)); }

}  // namespace tovu::test
