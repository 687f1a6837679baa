#include "tests/support/image_files.h"

#include <dirent.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace tovu::test {

bool readPngFile(const std::string& path, PngImage* image, std::string* why) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        *why = path + ": " + png.message;
        return false;
    }
    bool alpha = png.format & PNG_FORMAT_FLAG_ALPHA;
    if (!(png.format & PNG_FORMAT_FLAG_COLOR) || (png.format & PNG_FORMAT_FLAG_LINEAR)) {
        png_image_free(&png);
        *why = path + ": not an 8-bit colour PNG";
        return false;
    }
    png.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    image->width = int(png.width);
    image->height = int(png.height);
    image->channels = alpha ? 4 : 3;
    image->bytes.assign(PNG_IMAGE_SIZE(png), 0);
    if (!png_image_finish_read(&png, nullptr, image->bytes.data(), 0, nullptr)) {
        *why = path + ": " + png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}

bool readPngWithImageMagick(const std::string& path, int channels, std::vector<uint8_t>* bytes, std::string* why) {
    const char* convert = access("/usr/bin/convert", X_OK) == 0 ? "/usr/bin/convert" : "/usr/bin/magick";
    std::string raw = path + ".raw";
    std::string output = std::string(channels == 4 ? "rgba:" : "rgb:") + raw;
    // Read as PNG, whatever the name says.
    std::string input = "png:" + path;
    const char* argv[] = {convert, input.c_str(), "-depth", "8", output.c_str(), nullptr};
    pid_t child = -1;
    if (posix_spawn(&child, convert, nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
        *why = std::string("ImageMagick's ") + convert + " cannot be started";
        return false;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    std::ifstream in(raw, std::ios::binary);
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::remove(raw.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *why = std::string(convert) + " refused " + path;
        return false;
    }
    return true;
}

bool readPfmFile(const std::string& path, PfmImage* image, std::string* why) {
    std::ifstream in(path, std::ios::binary);
    std::string header[3];
    for (std::string& line : header) std::getline(in, line);
    std::istringstream size(header[1]);
    image->type = header[0];
    image->scale = std::atof(header[2].c_str());
    if (!in || !(size >> image->width >> image->height) || image->scale >= 0) {
        *why = path + ": not a little-endian PFM header";
        return false;
    }
    int channels = image->type == "PF4" ? 4 : image->type == "PF" ? 3 : 1;
    image->values.assign(size_t(image->width) * size_t(image->height) * size_t(channels), 0.0f);
    in.read(reinterpret_cast<char*>(image->values.data()), std::streamsize(image->values.size() * sizeof(float)));
    if (in.gcount() != std::streamsize(image->values.size() * sizeof(float)) || in.peek() != EOF) {
        *why = path + ": the floats do not fill the picture exactly";
        return false;
    }
    return true;
}

std::vector<std::string> filesIn(const std::string& directory) {
    std::vector<std::string> names;
    if (DIR* folder = opendir(directory.c_str())) {
        while (dirent* entry = readdir(folder)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(folder);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace tovu::test
