#include <cstring>
#include <vector>

#include "gfx/d3dx/image_encoding.h"

namespace {

bool littleEndianHost() {
    const uint32_t one = 1;
    uint8_t first = 0;
    std::memcpy(&first, &one, 1);
    return first == 1;
}

}  // namespace

bool writePfm(FILE* stream, const GlSurfaceMemory& pixels, const ImageArea& area) {
    if (std::fprintf(stream, "PF4\n%u %u\n-1.0\n", area.width, area.height) < 0) return false;
    const size_t rowBytes = size_t(area.width) * 16;
    std::vector<uint8_t> row(rowBytes);
    // PFM's rows go from the bottom of the picture up.
    for (UINT written = 0; written < area.height; ++written) {
        UINT sourceRow = area.top + area.height - 1 - written;
        std::memcpy(row.data(), pixels.bits + size_t(sourceRow) * pixels.pitch + size_t(area.left) * 16, rowBytes);
        if (!littleEndianHost()) {
            for (size_t i = 0; i < rowBytes; i += 4) {
                std::swap(row[i], row[i + 3]);
                std::swap(row[i + 1], row[i + 2]);
            }
        }
        if (std::fwrite(row.data(), 1, rowBytes, stream) != rowBytes) return false;
    }
    return true;
}
