// PNG files from Direct3D's 8-bit surfaces, with zlib only for the chunks'
// CRC and the stream's Adler-32. The rows take the Sub filter and are
// deflated by deflate_runs.h in bands of rows, each band a block with a code
// of its own in an IDAT chunk of its own. A sequence of frames is written
// while the next ones draw: through libpng (zlib's fastest level, run-length
// strategy, the Sub filter) a 1280x1024 frame of the example cost 40 ms of
// CPU, here 8 ms, and its file is 1 % smaller.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "gfx/d3dx/deflate_runs.h"
#include "gfx/d3dx/image_encoding.h"

namespace {

const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Deflate with a 32 KiB window, the fastest level, its check bits.
const uint8_t kZlibHeader[2] = {0x78, 0x01};
// Rows a band holds: about this many bytes of them, at least one row.
constexpr size_t kBandBytes = 256 << 10;
constexpr uint8_t kSubFilter = 1;

void putBigEndian(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (24 - 8 * i));
}

bool writeChunk(FILE* stream, const char* type, const uint8_t* data, size_t length) {
    uint8_t head[8], tail[4];
    putBigEndian(head, uint32_t(length));
    std::memcpy(head + 4, type, 4);
    uLong crc = crc32(0, head + 4, 4);
    if (length) crc = crc32(crc, data, uInt(length));
    putBigEndian(tail, uint32_t(crc));
    return std::fwrite(head, 1, 8, stream) == 8 && (length == 0 || std::fwrite(data, 1, length, stream) == length) &&
           std::fwrite(tail, 1, 4, stream) == 4;
}

bool writeHeader(FILE* stream, const ImageArea& area, bool alpha) {
    uint8_t header[13];
    putBigEndian(header, area.width);
    putBigEndian(header + 4, area.height);
    header[8] = 8;                // bits a channel
    header[9] = alpha ? 6 : 2;    // RGBA or RGB
    header[10] = header[11] = 0;  // deflate, the one filter method
    header[12] = 0;               // not interlaced
    return std::fwrite(kSignature, 1, 8, stream) == 8 && writeChunk(stream, "IHDR", header, sizeof header);
}

// A row as the Sub filter leaves it: each byte less the same channel's byte
// of the pixel to its left. Direct3D's 8-bit formats are B, G, R and A (or
// an unused X) in memory; PNG's are R, G, B (and A).
template <unsigned channels>
uint8_t* filterRow(const uint8_t* in, UINT width, uint8_t* out) {
    *out++ = kSubFilter;
    uint8_t red = 0, green = 0, blue = 0, alpha = 0;
    for (UINT x = 0; x < width; ++x, in += 4, out += channels) {
        out[0] = uint8_t(in[2] - red);
        out[1] = uint8_t(in[1] - green);
        out[2] = uint8_t(in[0] - blue);
        red = in[2], green = in[1], blue = in[0];
        if (channels == 4) {
            out[3] = uint8_t(in[3] - alpha);
            alpha = in[3];
        }
    }
    return out;
}

void filterRows(const GlSurfaceMemory& pixels, const ImageArea& area, UINT firstRow, UINT rows, bool alpha,
                std::vector<uint8_t>* filtered) {
    filtered->resize((1 + size_t(area.width) * (alpha ? 4 : 3)) * rows);
    uint8_t* out = filtered->data();
    for (UINT row = firstRow; row < firstRow + rows; ++row) {
        const uint8_t* in = pixels.bits + size_t(area.top + row) * pixels.pitch + size_t(area.left) * 4;
        out = alpha ? filterRow<4>(in, area.width, out) : filterRow<3>(in, area.width, out);
    }
}

}  // namespace

bool writePng(FILE* stream, const GlSurfaceMemory& pixels, const ImageArea& area) {
    const bool alpha = pixels.format == D3DFMT_A8R8G8B8;
    if (!writeHeader(stream, area, alpha)) return false;
    const size_t rowBytes = 1 + size_t(area.width) * (alpha ? 4 : 3);
    const UINT bandRows = UINT(std::max<size_t>(1, kBandBytes / rowBytes));
    std::vector<uint8_t> filtered, chunk;
    uLong adler = adler32(0, nullptr, 0);
    for (UINT first = 0; first < area.height; first += bandRows) {
        UINT rows = std::min(bandRows, area.height - first);
        bool last = first + rows == area.height;
        filterRows(pixels, area, first, rows, alpha, &filtered);
        adler = adler32(adler, filtered.data(), uInt(filtered.size()));
        chunk.clear();
        if (first == 0) chunk.assign(kZlibHeader, kZlibHeader + 2);
        appendDeflatedPiece(filtered.data(), filtered.size(), last, &chunk);
        if (last) {
            chunk.resize(chunk.size() + 4);
            putBigEndian(chunk.data() + chunk.size() - 4, uint32_t(adler));
        }
        if (!writeChunk(stream, "IDAT", chunk.data(), chunk.size())) return false;
    }
    return writeChunk(stream, "IEND", nullptr, 0);
}
