#include "tests/support/editor_saves.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace tovu::test {

namespace {

void check(int result, const char* call, const std::string& path) {
    if (result != 0) throw std::runtime_error(std::string(call) + " " + path + ": " + std::strerror(errno));
}

std::string directoryOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

void writeInPlace(const std::string& path, const std::string& text) { writeInPieces(path, text); }

void renameTemporaryOver(const std::string& path, const std::string& text) {
    std::string temporary = directoryOf(path) + "/.tovu-save-XXXXXX";
    writeInPieces(temporary, text);
    check(rename(temporary.c_str(), path.c_str()), "rename", path);
}

void deleteAndCreate(const std::string& path, const std::string& text) {
    check(unlink(path.c_str()), "unlink", path);
    writeInPieces(path, text);
}

// Vim with 'backupcopy' no: it checks that it may create files in the
// directory (4913), moves the file to its backup, writes a new one, gives it
// the old mode and removes the backup.
void backupRenamedAway(const std::string& path, const std::string& text) {
    std::string probe = directoryOf(path) + "/4913";
    writeInPieces(probe, "");
    check(unlink(probe.c_str()), "unlink", probe);
    std::string backup = path + "~";
    check(rename(path.c_str(), backup.c_str()), "rename", path);
    writeInPieces(path, text);
    check(chmod(path.c_str(), 0644), "chmod", path);
    check(unlink(backup.c_str()), "unlink", backup);
}

// An editor that writes the file in two goes, closing it between them.
void twoWritesEachClosed(const std::string& path, const std::string& text) {
    writeInPieces(path, text.substr(0, text.size() / 2));
    writeInPieces(path, text.substr(text.size() / 2), true);
}

}  // namespace

void writeInPieces(const std::string& path, const std::string& text, bool append) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC), 0644);
    if (fd < 0) throw std::runtime_error("open " + path + ": " + std::strerror(errno));
    for (size_t at = 0; at < text.size(); at += 16) {
        size_t piece = std::min<size_t>(16, text.size() - at);
        if (write(fd, text.data() + at, piece) != static_cast<ssize_t>(piece)) {
            close(fd);
            throw std::runtime_error("write " + path + ": " + std::strerror(errno));
        }
    }
    close(fd);
}

const std::vector<EditorSave>& editorSaves() {
    static const std::vector<EditorSave> saves = {
        {"write in place", writeInPlace},
        {"temporary renamed over", renameTemporaryOver},
        {"delete and create", deleteAndCreate},
        {"backup renamed away and a new file written", backupRenamedAway},
        {"two writes, each closed", twoWritesEachClosed, true},
    };
    return saves;
}

}  // namespace tovu::test
