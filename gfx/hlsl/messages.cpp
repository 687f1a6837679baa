#include "gfx/hlsl/messages.h"

void CompileMessages::error(const std::string& file, int line, int column, MessageCode code, const std::string& text) {
    items.push_back(CompileMessage{file, line, column, false, code, text});
}

void CompileMessages::warning(const std::string& file, int line, int column, MessageCode code,
                              const std::string& text) {
    items.push_back(CompileMessage{file, line, column, true, code, text});
}

void CompileMessages::error(const std::string& file, int line, int column, const std::string& text) {
    error(file, line, column, MessageCode::tovu, text);
}

void CompileMessages::warning(const std::string& file, int line, int column, const std::string& text) {
    warning(file, line, column, MessageCode::tovu, text);
}

bool CompileMessages::hasError() const {
    for (const CompileMessage& item : items)
        if (!item.warning) return true;
    return false;
}

std::string messageCodeName(MessageCode code) { return "X" + std::to_string(int(code)); }

namespace {

// A message is one line of text whatever bytes of the source it quotes; a
// control character other than a tab (a form feed in the source, a file
// name holding an escape) is written as \xNN, never sent raw to a terminal.
// A line end in a file name is written so too: a space would name another
// file.
std::string oneLine(const std::string& text, bool fileName = false) {
    std::string line;
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (!fileName && (c == '\0' || c == '\n' || c == '\r')) {
            line += ' ';
        } else if ((byte < 0x20 && c != '\t') || byte == 0x7F) {
            const char digits[] = "0123456789ABCDEF";
            line += std::string("\\x") + digits[byte >> 4] + digits[byte & 15];
        } else {
            line += c;
        }
    }
    return line;
}

}  // namespace

std::string formatCompileMessages(const CompileMessages& messages) {
    std::string text;
    for (const CompileMessage& item : messages.items) {
        text += oneLine(item.file, true) + "(" + std::to_string(item.line) + "," + std::to_string(item.column) +
                "): " + (item.warning ? "warning " : "error ") + messageCodeName(item.code) + ": " +
                oneLine(item.text) + "\n";
    }
    return text;
}
