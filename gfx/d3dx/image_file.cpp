#include "gfx/d3dx/image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace {

// The system errors a user can act on, as Windows names them; E_FAIL for
// the rest.
HRESULT resultOfErrno(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR: return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    case EACCES:
    case EPERM:
    case EISDIR: return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    case EROFS: return HRESULT_FROM_WIN32(ERROR_WRITE_PROTECT);
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return HRESULT_FROM_WIN32(ERROR_DISK_FULL);
    default: return E_FAIL;
    }
}

// A name beside path that no other writer of this process or another picks:
// hidden, with the process and a count in it.
std::string temporaryNameBeside(const std::string& path) {
    static std::atomic<unsigned> count{0};
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + name + "." + std::to_string(getpid()) + "." + std::to_string(count++) + ".part";
}

// Writes through a stream on descriptor and closes both; the errno of the
// first failure, or 0.
int writeAndClose(int descriptor, const std::function<bool(FILE*)>& write) {
    FILE* stream = fdopen(descriptor, "wb");
    if (!stream) {
        int error = errno;
        close(descriptor);
        return error;
    }
    errno = 0;
    bool written = write(stream) && std::fflush(stream) == 0;
    int error = written ? 0 : (errno ? errno : EIO);
    if (std::fclose(stream) != 0 && error == 0) error = errno ? errno : EIO;
    return error;
}

bool isSomethingElseThanAFile(const char* path) {
    struct stat info;
    return stat(path, &info) == 0 && !S_ISREG(info.st_mode);
}

}  // namespace

HRESULT writeImageFile(const char* path, const std::function<bool(FILE*)>& write) {
    if (isSomethingElseThanAFile(path)) {
        int descriptor = open(path, O_WRONLY | O_CLOEXEC);
        if (descriptor < 0) return resultOfErrno(errno);
        int error = writeAndClose(descriptor, write);
        return error ? resultOfErrno(error) : D3D_OK;
    }
    std::string temporary = temporaryNameBeside(path);
    int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0) return resultOfErrno(errno);
    int error = writeAndClose(descriptor, write);
    if (error == 0 && rename(temporary.c_str(), path) != 0) error = errno;
    if (error != 0) {
        unlink(temporary.c_str());
        return resultOfErrno(error);
    }
    return D3D_OK;
}
