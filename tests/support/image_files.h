// Image files as a reader other than tovu reads them: PNG through libpng's
// own decoder and through ImageMagick's convert, PFM by its header and raw
// floats. For the tests of the files
// D3DXSaveSurfaceToFileA and tovu-render write.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tovu::test {

struct PngImage {
    int width = 0, height = 0;
    int channels = 0;            // 3 for RGB, 4 for RGBA
    std::vector<uint8_t> bytes;  // rows from the top, channels interleaved
};

// False with the reason in *why when the file is no 8-bit RGB or RGBA PNG.
bool readPngFile(const std::string& path, PngImage* image, std::string* why);

// The PNG's pixels as ImageMagick's convert writes them raw: channels 3
// (RGB) or 4 (RGBA), 8 bits each, rows from the top. False with the reason
// in *why when convert is missing or refuses the file.
bool readPngWithImageMagick(const std::string& path, int channels, std::vector<uint8_t>* bytes, std::string* why);

struct PfmImage {
    std::string type;  // "PF4", "PF" or "Pf"
    int width = 0, height = 0;
    double scale = 0;
    std::vector<float> values;  // as the file holds them: the bottom row first
};

// Little-endian files only (a negative scale).
bool readPfmFile(const std::string& path, PfmImage* image, std::string* why);

// The names in a directory, "." and ".." left out, sorted.
std::vector<std::string> filesIn(const std::string& directory);

}  // namespace tovu::test
