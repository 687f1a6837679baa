#include "tools/message_lines.h"

#include <cstdio>

void printNewLines(const std::string& messages, std::set<std::string>* printed) {
    size_t begin = 0;
    while (begin < messages.size()) {
        size_t end = messages.find('\n', begin);
        if (end == std::string::npos) end = messages.size();
        std::string line = messages.substr(begin, end - begin);
        if (!line.empty() && printed->insert(line).second) std::fprintf(stderr, "%s\n", line.c_str());
        begin = end + 1;
    }
}
