// Compiler messages as data with positions, and the one text form they take
// in a message buffer: "main.fx(12,5): error: text", one per line, which is
// what editors parse to jump to the fault.
#pragma once

#include <string>
#include <vector>

struct CompileMessage {
    std::string file;
    int line = 1;
    int column = 1;
    bool warning = false;
    std::string text;
};

struct CompileMessages {
    std::vector<CompileMessage> items;

    void error(const std::string& file, int line, int column, const std::string& text);
    void warning(const std::string& file, int line, int column, const std::string& text);
    bool hasError() const;
};

// Reads glslang's info log ("ERROR: file:line: 'token' : text") into
// messages. Its summary lines ("N compilation errors") are left out; where it
// names a column only on a separate line, that column goes to the message of
// the same line. An error without a position goes to fallbackFile, line 1.
void addGlslangLog(const std::string& log, const std::string& fallbackFile,
                   CompileMessages* messages);

// Every message on its own line, each ended by '\n'; "" when there are none.
std::string formatCompileMessages(const CompileMessages& messages);
