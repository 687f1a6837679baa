// A fresh directory under the system's temporary folder, removed with all it
// holds when the object goes away: the working directory of a program under
// test, with the files it should find there.
#pragma once

#include <string>

namespace tovu::test {

class TemporaryDirectory {
public:
    // Throws std::runtime_error when no directory can be made.
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::string& path() const { return path_; }
    std::string pathOf(const std::string& name) const { return path_ + "/" + name; }

    // Replaces the file in one step (a new file renamed over the old one),
    // the way editors save, so a reader never sees it half written.
    void writeFile(const std::string& name, const std::string& contents) const;
    void removeFile(const std::string& name) const;

private:
    std::string path_;
};

}  // namespace tovu::test
