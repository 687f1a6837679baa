// Where #include finds its files: through the caller's ID3DXInclude, or, with
// none, on disk relative to the including file, with backslashes and
// case-insensitive names as Windows resolves them.
#pragma once

#include <string>

#include "gfx/d3dx9.h"
#include "gfx/hlsl/compile_pipeline.h"

// Sources larger than this are refused with a message rather than handed to
// glslang, whose time grows with them.
constexpr size_t kMaxSourceBytes = 4u << 20;

// False with *error ("cannot open ...") when the file cannot be read whole.
bool readSourceFile(const std::string& path, std::string* text, std::string* error);

// The path of what exists under a name written the Windows way, with
// backslashes and any case, relative to the directory of includerName; ""
// when nothing does.
std::string resolveIncludePath(const std::string& requested, const std::string& includerName);

// Serves includes for one compile. With a handler, every file it opened
// stays open until the session ends, since a nested Open receives its
// parent's data.
class IncludeSession {
public:
    IncludeSession(ID3DXInclude* handler, const std::string& mainFileName);
    ~IncludeSession();
    IncludeSession(const IncludeSession&) = delete;
    IncludeSession& operator=(const IncludeSession&) = delete;

    IncludeSource source();

    // The files on disk this compile read or looked for, the main file
    // first; with a handler, only the main file.
    std::vector<std::string> filesOnDisk() const;

private:
    bool open(IncludeKind kind, const std::string& requested, const std::string& includerName, IncludeFile* out);

    struct OpenedFile {
        std::string name;
        LPCVOID data;
    };

    ID3DXInclude* handler_;
    std::string mainFileName_;
    std::vector<OpenedFile> opened_;
    std::vector<std::string> filesOnDisk_;
};
