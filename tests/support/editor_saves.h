// The ways editors save a file, each done with the calls such an editor
// makes: written in place, a temporary renamed over it, deleted and created
// anew, and Vim's backup renamed away before a new file is written.
#pragma once

#include <string>
#include <vector>

namespace tovu::test {

struct EditorSave {
    const char* name;
    // Throws std::runtime_error when a call fails.
    void (*save)(const std::string& path, const std::string& text);
    // Closes the file on a part of the text before the rest is written: a
    // reader between the steps finds a file that was not the one saved.
    bool closesBeforeItIsDone = false;
};

const std::vector<EditorSave>& editorSaves();

// open, write in small pieces, close; with append, the text is added.
void writeInPieces(const std::string& path, const std::string& text, bool append = false);

}  // namespace tovu::test
