// The PNG files that D3DXSaveSurfaceToFileA writes from a surface in memory,
// read back by libpng and by ImageMagick: every picture comes back as its
// pixels, byte for byte, whatever its size (one pixel; rows wider than a
// band of the encoder, or many bands with the last one short) and whatever
// its bytes make of the codes (one colour, noise no code makes smaller,
// counts that would need codes longer than deflate allows, stretches of one
// colour of every length around the longest copy).
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "gfx/d3dx/image_encoding.h"
#include "gfx/d3dx/image_file.h"
#include "tests/support/image_files.h"
#include "tests/support/temporary_directory.h"

using namespace tovu::test;

namespace {

// A surface's bytes: B, G, R and A (or X) a pixel, as Direct3D lays out its
// 8-bit formats, rows of width * 4 bytes.
struct Surface {
    UINT width, height;
    std::vector<uint8_t> bytes;
    uint8_t* at(UINT x, UINT y) { return &bytes[(size_t(y) * width + x) * 4]; }
};
using Painter = std::function<void(Surface*)>;

Surface painted(UINT width, UINT height, const Painter& paint) {
    Surface surface{width, height, std::vector<uint8_t>(size_t(width) * height * 4, 0)};
    paint(&surface);
    return surface;
}

void gradient(Surface* s) {
    for (UINT y = 0; y < s->height; ++y)
        for (UINT x = 0; x < s->width; ++x) {
            uint8_t* p = s->at(x, y);
            p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t((x * y) >> 4), p[3] = uint8_t(x + 3 * y);
        }
}

void noise(Surface* s) {
    std::mt19937 random(26);
    for (uint8_t& byte : s->bytes) byte = uint8_t(random());
}

void oneColour(Surface* s) {
    for (size_t i = 0; i < s->bytes.size(); i += 4) s->bytes[i] = 12, s->bytes[i + 1] = 200, s->bytes[i + 2] = 77;
}

// Counts after the Sub filter that grow as the Fibonacci numbers 1, 1, 2,
// 3, 5, ... 75025, for which a Huffman code without a limit gives the
// rarest symbol 24 bits: one 1 is the end of the block's, 144 the filter
// bytes' (one a row: the picture has 144 rows, all in one band), the others
// are the differences 2 to 24, the last made to fill the picture. No value
// follows itself, so that no run of one value adds a symbol of its own.
void fibonacciCounts(Surface* s) {
    std::vector<uint8_t> sorted;
    uint8_t value = 2;
    for (uint32_t term = 0, a = 1, b = 1; term < 25; ++term, b = a + b, a = b - a)
        if (term > 0 && a != 144) sorted.insert(sorted.end(), a, value++);
    sorted.resize(size_t(s->width) * s->height * 3, sorted.back());
    // Every other place first, then the places between: a value that fills
    // less than half of them never meets itself.
    std::vector<uint8_t> differences(sorted.size());
    for (size_t i = 0, half = (sorted.size() + 1) / 2; i < sorted.size(); ++i)
        differences[i < half ? 2 * i : 2 * (i - half) + 1] = sorted[i];
    size_t next = 0;
    for (UINT y = 0; y < s->height; ++y) {
        uint8_t rgb[3] = {0, 0, 0};
        for (UINT x = 0; x < s->width; ++x) {
            for (uint8_t& channel : rgb) channel = uint8_t(channel + differences[next++]);
            uint8_t* p = s->at(x, y);
            p[0] = rgb[2], p[1] = rgb[1], p[2] = rgb[0];
        }
    }
}

// Row y: stretches of y + 1 pixels of one colour, each stretch another
// colour, so that the zeros the filter leaves run for every length up to
// a few hundred pixels.
void stretches(Surface* s) {
    for (UINT y = 0; y < s->height; ++y)
        for (UINT x = 0; x < s->width; ++x) {
            UINT stretch = x / (y + 1);
            uint8_t* p = s->at(x, y);
            p[0] = uint8_t(stretch * 37), p[1] = uint8_t(stretch * 91 + y), p[2] = uint8_t(y), p[3] = uint8_t(stretch);
        }
}

// The area's pixels as a PNG holds them: R, G, B (and A), rows from the top.
std::vector<uint8_t> expectedPixels(Surface& surface, const ImageArea& area, bool alpha) {
    std::vector<uint8_t> pixels;
    for (UINT y = area.top; y < area.top + area.height; ++y)
        for (UINT x = area.left; x < area.left + area.width; ++x) {
            const uint8_t* p = surface.at(x, y);
            pixels.insert(pixels.end(), {p[2], p[1], p[0]});
            if (alpha) pixels.push_back(p[3]);
        }
    return pixels;
}

size_t differingBytes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return std::max(a.size(), b.size());
    size_t count = 0;
    for (size_t i = 0; i < a.size(); ++i) count += a[i] != b[i];
    return count;
}

long fileSize(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return -1;
    std::fseek(file, 0, SEEK_END);
    long size = std::ftell(file);
    std::fclose(file);
    return size;
}

TEST(PngFiles, EveryPictureDecodesToItsPixels) {
    const struct {
        const char* what;
        UINT width, height;
        D3DFORMAT format;
        Painter paint;
        ImageArea area;            // width 0: the whole surface
        double largestShareOfRaw;  // of the filtered rows' bytes; 0 when any size will do
    } cases[] = {
        {"a gradient in every channel, the unused byte set", 300, 200, D3DFMT_X8R8G8B8, gradient, {}, 0},
        {"the same with alpha", 300, 200, D3DFMT_A8R8G8B8, gradient, {}, 0},
        {"an area inside the surface", 64, 48, D3DFMT_X8R8G8B8, gradient, {5, 7, 40, 30}, 0},
        {"one pixel", 1, 1, D3DFMT_X8R8G8B8, gradient, {}, 0},
        {"one colour over a frame", 1280, 1024, D3DFMT_X8R8G8B8, oneColour, {}, 0.01},
        {"noise, which no code makes smaller", 640, 480, D3DFMT_A8R8G8B8, noise, {}, 1.0002},
        {"rows of a tenth of a band, the last band short", 8000, 25, D3DFMT_X8R8G8B8, gradient, {}, 0},
        {"a narrow picture of more rows than a band", 6, 16000, D3DFMT_X8R8G8B8, gradient, {}, 0},
        {"counts that need codes limited to 15 bits", 455, 144, D3DFMT_X8R8G8B8, fibonacciCounts, {}, 0},
        {"stretches of one colour of every length", 1280, 300, D3DFMT_X8R8G8B8, stretches, {}, 0.2},
        {"the same with alpha", 1280, 300, D3DFMT_A8R8G8B8, stretches, {}, 0.2},
    };
    TemporaryDirectory folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Surface surface = painted(c.width, c.height, c.paint);
        const ImageArea area = c.area.width ? c.area : ImageArea{0, 0, c.width, c.height};
        const bool alpha = c.format == D3DFMT_A8R8G8B8;
        const GlSurfaceMemory memory{c.format, c.width, c.height, c.width * 4, surface.bytes.data()};
        const std::string path = folder.pathOf("picture.png");
        ASSERT_EQ(D3D_OK, writeImageFile(path.c_str(), [&](FILE* stream) { return writePng(stream, memory, area); }));
        const std::vector<uint8_t> expected = expectedPixels(surface, area, alpha);

        PngImage png;
        std::string why;
        ASSERT_TRUE(readPngFile(path, &png, &why)) << why;
        EXPECT_EQ(int(area.width), png.width);
        EXPECT_EQ(int(area.height), png.height);
        EXPECT_EQ(alpha ? 4 : 3, png.channels);
        EXPECT_EQ(0u, differingBytes(expected, png.bytes)) << "as libpng reads it";
        std::vector<uint8_t> magick;
        ASSERT_TRUE(readPngWithImageMagick(path, alpha ? 4 : 3, &magick, &why)) << why;
        EXPECT_EQ(0u, differingBytes(expected, magick)) << "as ImageMagick reads it";
        if (c.largestShareOfRaw > 0) {
            const double raw = double(1 + area.width * (alpha ? 4 : 3)) * area.height;
            // The file's own bytes: signature, header, end, chunks and blocks.
            EXPECT_LE(double(fileSize(path)), c.largestShareOfRaw * raw + 200);
        }
    }
}

}  // namespace
