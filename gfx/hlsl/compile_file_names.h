// File names are outside input: any byte but '/' and NUL may stand in one,
// a newline too. glslang writes them into its log, which is read line by
// line with ':' and '(' marking the place, and into #line directives as
// quoted strings, so a name holding a newline garbled the message and one
// holding a whole message line forged it. Inside a compile every file goes
// by a name of the compile's own, and the messages get the author's back.
#pragma once

#include <string>
#include <vector>

#include "gfx/hlsl/compile_pipeline.h"
#include "gfx/hlsl/messages.h"

class CompileFileNames {
public:
    // The name the compile gives the file: "file1", "file2", ... in the
    // order the files come, the same for the same name.
    std::string ownName(const std::string& authorsName);
    // The author's name of a file named so; any other name (one that an
    // author's own #line gives) as it is.
    std::string authorsName(const std::string& name) const;

    // The source under its own name, and the includes that take and give
    // the author's names.
    HlslSource renamed(const HlslSource& source);
    IncludeSource renamed(const IncludeSource& includes);
    // Every message placed in a file of the compile names the author's file.
    void restoreNames(CompileMessages* messages) const;

private:
    std::vector<std::string> authorsNames_, ownNames_;
};
