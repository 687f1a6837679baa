// The processes around tovu, seen through /proc: its children (the compile
// helpers among them), whether one has ended, what it holds open.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tovu::test {

// The children of every thread: the compile helpers are started by the
// threads they compile for.
inline std::vector<pid_t> childrenOf(pid_t parent) {
    std::vector<pid_t> children;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(parent) + "/task", error)) {
        std::ifstream list(task.path() / "children");
        for (pid_t child; list >> child;) children.push_back(child);
    }
    std::sort(children.begin(), children.end());
    return children;
}

// The children that run the real compile helper.
inline std::vector<pid_t> compileHelpersOf(pid_t parent) {
    std::vector<pid_t> helpers;
    for (pid_t child : childrenOf(parent)) {
        std::error_code error;
        auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(child) + "/exe", error);
        if (!error && exe.filename() == "tovu-compile-worker") helpers.push_back(child);
    }
    return helpers;
}

// The one-letter state of /proc/PID/stat; 0 when there is no such process.
inline char processState(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t close = text.rfind(')');
    return close != std::string::npos && text.size() > close + 2 ? text[close + 2] : 0;
}

// Dead but not yet reaped: its parent has not looked at it since.
inline bool isZombie(pid_t pid) { return processState(pid) == 'Z'; }

inline std::vector<int> openDescriptorsOf(pid_t pid) {
    std::vector<int> descriptors;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
        descriptors.push_back(std::stoi(entry.path().filename().string()));
    std::sort(descriptors.begin(), descriptors.end());
    return descriptors;
}

// Each descriptor with what it names, for a failure's message.
inline std::string describeDescriptorsOf(pid_t pid) {
    std::string description;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error))
        description += entry.path().filename().string() + " -> " +
                       std::filesystem::read_symlink(entry.path(), error).string() + "\n";
    return description;
}

}  // namespace tovu::test
