#include "gfx/d3dx/hlsl_includes.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "gfx/common/reload_stages.h"

namespace {

// A relative name that is missing because the folder it is relative to was
// deleted (an editor's or a build's clean-up) is not a missing file: what
// is gone is the folder, and only starting tovu again in one helps.
std::string workingFolderGone(const std::string& path, int error) {
    struct stat folder;
    if (error != ENOENT || path.empty() || path[0] == '/' || stat(".", &folder) != 0 || folder.st_nlink != 0) return "";
    char name[4096];
    ssize_t length = readlink("/proc/self/cwd", name, sizeof name - 1);
    std::string where = length > 0 ? std::string(name, size_t(length)) : "";
    const std::string deleted = " (deleted)";
    if (where.size() > deleted.size() && where.compare(where.size() - deleted.size(), deleted.size(), deleted) == 0)
        where.resize(where.size() - deleted.size());
    return "; the working folder " + (where.empty() ? std::string() : where + " ") + "has been deleted";
}

}  // namespace

bool readSourceFile(const std::string& path, std::string* text, std::string* error) {
    ReloadStageTimer timer(ReloadStage::readingFiles);
    // NOTE: O_NONBLOCK, so that a FIFO under the name is refused below
    // instead of waited on for ever; a regular file reads the same with it.
    int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    FILE* file = descriptor >= 0 ? fdopen(descriptor, "rb") : nullptr;
    if (!file) {
        int why = errno;
        *error = "cannot open file '" + path + "': " + std::strerror(why) + workingFolderGone(path, why);
        if (descriptor >= 0) close(descriptor);
        return false;
    }
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        std::fclose(file);
        *error = "cannot read '" + path + "': not a regular file";
        return false;
    }
    text->clear();
    char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        text->append(chunk, got);
        if (text->size() > kMaxSourceBytes) break;
    }
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        *error = "cannot read '" + path + "': " + std::strerror(EIO);
        return false;
    }
    if (text->size() > kMaxSourceBytes) {
        *error = "'" + path + "' is larger than " + std::to_string(kMaxSourceBytes >> 20) + " MB; that is not a shader";
        return false;
    }
    // Old Mac line ends (a CR alone) end a line in every editor: the
    // compiler and its messages count them as lines too, else a whole file
    // is line 1 and every message says (1,1).
    for (size_t at = text->find('\r'); at != std::string::npos; at = text->find('\r', at + 1))
        if (at + 1 == text->size() || (*text)[at + 1] != '\n') (*text)[at] = '\n';
    return true;
}

namespace {

bool exists(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// One path component as it is spelled on disk, matched without regard to
// case when the exact spelling is missing.
std::string findEntry(const std::string& directory, const std::string& name) {
    std::string exact = directory.empty() ? name : directory + "/" + name;
    if (name == "." || name == ".." || exists(exact)) return exact;
    DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
    if (!dir) return "";
    std::string found;
    while (dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, name.c_str()) == 0) {
            found = directory.empty() ? entry->d_name : directory + "/" + entry->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

std::string directoryOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

std::string withForwardSlashes(std::string name) {
    for (char& c : name)
        if (c == '\\') c = '/';
    return name;
}

std::string includedPathAsWritten(const std::string& requested, const std::string& includerName) {
    std::string name = withForwardSlashes(requested);
    std::string directory = directoryOf(includerName);
    return name.empty() || name[0] == '/' || directory.empty() ? name : directory + "/" + name;
}

}  // namespace

std::string resolveIncludePath(const std::string& requested, const std::string& includerName) {
    std::string name = withForwardSlashes(requested);
    if (name.empty()) return "";
    std::string path = name[0] == '/' ? "/" : directoryOf(includerName);
    size_t begin = name[0] == '/' ? 1 : 0;
    while (begin <= name.size()) {
        size_t end = name.find('/', begin);
        if (end == std::string::npos) end = name.size();
        std::string component = name.substr(begin, end - begin);
        if (!component.empty()) {
            path = path == "/" ? "/" + component : findEntry(path, component);
            if (path.empty()) return "";
        }
        begin = end + 1;
    }
    // Whatever is there, so that reading it can say why it is no source
    // (a directory, a FIFO).
    return exists(path) ? path : "";
}

std::vector<std::string> IncludeSession::filesOnDisk() const { return filesOnDisk_; }

IncludeSession::IncludeSession(ID3DXInclude* handler, const std::string& mainFileName)
    : handler_(handler), mainFileName_(mainFileName), filesOnDisk_{mainFileName} {}

IncludeSession::~IncludeSession() {
    for (auto file = opened_.rbegin(); file != opened_.rend(); ++file) handler_->Close(file->data);
}

IncludeSource IncludeSession::source() {
    return [this](IncludeKind kind, const std::string& requested, const std::string& includerName, IncludeFile* out) {
        return open(kind, requested, includerName, out);
    };
}

bool IncludeSession::open(IncludeKind kind, const std::string& requested, const std::string& includerName,
                          IncludeFile* out) {
    ReloadStageTimer timer(ReloadStage::readingFiles);
    if (!handler_) {
        std::string path = resolveIncludePath(requested, includerName);
        // A missing include is looked for where it would be, so that its
        // creation there counts as a change of this compile's files.
        filesOnDisk_.push_back(path.empty() ? includedPathAsWritten(requested, includerName) : path);
        if (path.empty() || !readSourceFile(path, &out->text, &out->error)) return false;
        out->name = path;
        return true;
    }
    LPCVOID parentData = nullptr;
    for (const OpenedFile& file : opened_)
        if (file.name == includerName) parentData = file.data;
    LPCVOID data = nullptr;
    UINT bytes = 0;
    HRESULT hr = handler_->Open(kind == IncludeKind::system ? D3DXINC_SYSTEM : D3DXINC_LOCAL, requested.c_str(),
                                parentData, &data, &bytes);
    if (hr != S_OK) return false;
    // The handler's name is the one the author wrote; a second include of
    // the same name gets its own entry so that Close sees every Open.
    opened_.push_back(OpenedFile{requested, data});
    out->name = requested;
    out->text.assign(static_cast<const char*>(data), data ? bytes : 0);
    return true;
}
