// tovu-compile's messages as editors read them: the real Vim (with the
// README's settings and with its own MSVC-style format) and the real Emacs
// (compilation mode with the README's rule) jump to each message, and VS
// Code's $msCompile expression takes each line apart; every one of them must
// land on the file, line and first character of the token, with the type.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "d3dx_test_support.h"
#include "tests/support/file_contents.h"

using tovu::test::fileText;

namespace {

// A tab before each fault: the column counts it as one, as the README says.
const char kWarned[] =
    "float4 Clock : register(c0);\n"
    "float4 ps_main(float2 uv : TEXCOORD0) : COLOR {\n"
    "\tfloat2 t = Clock.xyz;\n"
    "\treturn t.xyxy;\n"
    "}\n";
const char kBroken[] =
    "float4 ps_main(float2 uv : TEXCOORD0) : COLOR {\n"
    "\treturn fog;\n"
    "}\n";
const char kIncluding[] =
    "#include \"lib/helper.fxh\"\n"
    "float4 ps_main(float2 uv : TEXCOORD0) : COLOR { return helper(uv); }\n";
const char kHelper[] =
    "float4 helper(float2 uv) {\n"
    "    return mist * uv.x;\n"
    "}\n";

// Where each message must take the editor, counted in the fixtures above:
// the line, and the column of the token's first byte.
struct Jump {
    std::string file;
    int line, column;
    char type;  // 'e' or 'w'
    std::string token;
};
const Jump kJumps[] = {
    {"warned.fx", 3, 13, 'w', "Clock"},
    {"broken.fx", 2, 9, 'e', "fog"},
    {"lib/helper.fxh", 2, 12, 'e', "mist"},
};

bool onPath(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The messages of the three files, as one build would print them.
std::string compileAll(const std::string& prefix) {
    std::string command;
    for (const char* file : {"warned.fx", "broken.fx", "including.fx"})
        command += std::string(TOVU_COMPILE_TOOL) + " " + prefix + file + " ps_main ps_3_0 2>&1; ";
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    char chunk[4096];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) out.append(chunk, got);
    pclose(pipe);
    return out;
}

class EditorJump : public ::testing::Test {
protected:
    void SetUp() override {
        scratch_.write("warned.fx", kWarned);
        scratch_.write("broken.fx", kBroken);
        scratch_.write("including.fx", kIncluding);
        std::filesystem::create_directory("lib");
        scratch_.write("lib/helper.fxh", kHelper);
        scratch_.write("messages.txt", compileAll(""));
    }

    // One line per jump: file|line|column|type|word under the cursor.
    static std::vector<std::string> expected() {
        std::vector<std::string> lines;
        for (const Jump& jump : kJumps)
            lines.push_back(jump.file + "|" + std::to_string(jump.line) + "|" + std::to_string(jump.column) + "|" +
                            jump.type + "|" + jump.token);
        return lines;
    }

    static std::vector<std::string> linesOf(const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) lines.push_back(line);
        return lines;
    }

    ScratchDirectory scratch_;
};

// Vim visits each entry of the quickfix list with :cc and says where the
// cursor is.
const char kVimVisit[] =
    "let s:out = []\n"
    "for s:i in range(1, len(getqflist()))\n"
    "  execute 'silent cc ' . s:i\n"
    "  let s:e = getqflist()[s:i - 1]\n"
    "  call add(s:out, expand('%:.') . '|' . line('.') . '|' . col('.') . '|' .\n"
    "        \\ tolower(s:e.type) . '|' . expand('<cword>'))\n"
    "endfor\n"
    "call writefile(s:out, 'vim-jumps.txt')\n"
    "qall!\n";

// A fenced block of the README's editor section, word for word: what the
// test feeds the editors is what a reader copies.
std::string readmeBlock(const std::string& language) {
    std::string readme = fileText(TOVU_README);
    size_t section = readme.find("### From an editor");
    size_t open = readme.find("```" + language + "\n", section);
    if (section == std::string::npos || open == std::string::npos) return "";
    open += language.size() + 4;
    return readme.substr(open, readme.find("```", open) - open);
}

std::vector<std::string> vimJumps(const std::string& setup) {
    std::ofstream("vim-setup.vim") << setup;
    std::ofstream("vim-visit.vim") << kVimVisit;
    std::remove("vim-jumps.txt");
    std::string command = "vim -es -N -u NONE -i NONE -S vim-setup.vim -S vim-visit.vim </dev/null >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << setup;
    std::vector<std::string> lines;
    std::istringstream in(fileText("vim-jumps.txt"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST_F(EditorJump, VimWithTheReadmeSettingsAndWithItsOwnMsvcStyleFormat) {
    if (!onPath("vim")) GTEST_SKIP() << "vim is not installed (scripts/install-deps test installs it)";
    ASSERT_NE(readmeBlock("vim"), "");
    EXPECT_EQ(vimJumps(readmeBlock("vim") + "cfile messages.txt\n"), expected());
    // NOTE: Vim's own format for compilers that write file(line,col): error
    // CODE: text (compiler/dotnet.vim in Vim's runtime).
    EXPECT_EQ(vimJumps("compiler dotnet\ncfile messages.txt\n"), expected());
}

// :make with the README's makeprg runs tovu-compile on the file being
// edited; PATH finds it as it would an installed one.
TEST_F(EditorJump, VimMakeRunsTheToolOnTheEditedFile) {
    if (!onPath("vim")) GTEST_SKIP() << "vim is not installed (scripts/install-deps test installs it)";
    std::string directory = std::filesystem::path(TOVU_COMPILE_TOOL).parent_path().string();
    setenv("PATH", (directory + ":" + getenv("PATH")).c_str(), 1);
    EXPECT_EQ(vimJumps(readmeBlock("vim") + "edit including.fx\nsilent make\n"),
              (std::vector<std::string>{expected()[2]}));
}

// Emacs visits each message from a compilation buffer.
const char kEmacsVisit[] =
    "(require 'compile)\n"
    "(defun visit (dir out)\n"
    "  (let ((type (compilation--message->type (get-text-property (point) 'compilation-message))))\n"
    "    (save-excursion\n"
    "      (compile-goto-error)\n"
    "      (cons (format \"%s|%d|%d|%s|%s\" (file-relative-name buffer-file-name dir)\n"
    "                    (line-number-at-pos) (1+ (- (point) (line-beginning-position)))\n"
    "                    (if (= type 1) \"w\" \"e\") (thing-at-point 'symbol t))\n"
    "            out))))\n"
    "(let ((dir default-directory) (out '()))\n"
    "  (with-current-buffer (find-file-noselect \"messages.txt\")\n"
    "    (compilation-mode)\n"
    "    (compilation--ensure-parse (point-max))\n"
    "    (goto-char (point-min))\n"
    "    (when (get-text-property (point) 'compilation-message) (setq out (visit dir out)))\n"
    "    (condition-case nil\n"
    "        (while t\n"
    "          (compilation-next-error 1)\n"
    "          (setq out (visit dir out)))\n"
    "      (error nil)))\n"
    "  (with-temp-file \"emacs-jumps.txt\" (insert (mapconcat #'identity (nreverse out) \"\\n\"))))\n";

TEST_F(EditorJump, EmacsCompilationModeWithTheReadmeRule) {
    if (!onPath("emacs")) GTEST_SKIP() << "emacs is not installed (scripts/install-deps test installs it)";
    ASSERT_NE(readmeBlock("elisp"), "");
    std::ofstream("emacs-setup.el") << readmeBlock("elisp") << kEmacsVisit;
    EXPECT_EQ(std::system("emacs --batch -Q -l emacs-setup.el </dev/null >/dev/null 2>&1"), 0);
    EXPECT_EQ(linesOf(fileText("emacs-jumps.txt")), expected());
}

// VS Code's $msCompile problem matcher, from its source
// (src/vs/workbench/contrib/tasks/common/problemMatcher.ts, microsoft/vscode):
//   regexp: /^(?:\s*\d+>)?(\S.*)\((\d+|\d+,\d+|\d+,\d+,\d+,\d+)\)\s*:\s+((?:fatal
//   +)?error|warning|info)\s+(\w+\d+)\s*:\s*(.*)$/ file: 1, location: 2, severity: 3, code: 4, message: 5
// with file names taken as absolute: the README's task passes ${file}.
TEST_F(EditorJump, VsCodesMsCompileMatcher) {
    std::string task = readmeBlock("json");
    EXPECT_NE(task.find("\"problemMatcher\": \"$msCompile\""), std::string::npos) << task;
    EXPECT_NE(task.find("\"args\": [\"${file}\"]"), std::string::npos) << task;
    static const std::regex msCompile(
        R"(^(?:\s*\d+>)?(\S.*)\((\d+|\d+,\d+|\d+,\d+,\d+,\d+)\)\s*:\s+((?:fatal +)?error|warning|info)\s+(\w+\d+)\s*:\s*(.*)$)");
    std::string directory = scratch_.path() + "/";
    std::vector<std::string> seen;
    for (const std::string& line : linesOf(compileAll(directory))) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, msCompile)) << line;
        std::string file = match[1], location = match[2];
        int lineNumber = std::stoi(location), column = std::stoi(location.substr(location.find(',') + 1));
        // The token at that place of the file, as VS Code counts characters.
        std::istringstream text(fileText(file));
        std::string sourceLine;
        for (int i = 0; i < lineNumber; ++i) std::getline(text, sourceLine);
        std::string rest = sourceLine.substr(column - 1);
        std::string token =
            rest.substr(0, rest.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"));
        ASSERT_EQ(file.rfind(directory, 0), 0u) << line;
        seen.push_back(file.substr(directory.size()) + "|" + std::to_string(lineNumber) + "|" + std::to_string(column) +
                       "|" + std::string(1, match[3].str()[0]) + "|" + token);
    }
    EXPECT_EQ(seen, expected());
}

}  // namespace
