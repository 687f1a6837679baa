// PNG through libpng. The compression is zlib's fastest level, its run-length
// strategy and the Sub filter: a sequence of frames is written while the next
// ones draw, and deflate is most of what a frame costs (about half of
// tovu-render's CPU time on the example, under perf); the run-length strategy
// made the example's frames 7 % smaller than level 1 alone, at the same cost.
#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <csetjmp>

#include "gfx/d3dx/image_encoding.h"

namespace {

struct PngOutput {
    FILE* stream;
    int error;  // errno of the write that failed
};

void writeBytes(png_structp png, png_bytep data, png_size_t length) {
    PngOutput* output = static_cast<PngOutput*>(png_get_io_ptr(png));
    if (std::fwrite(data, 1, length, output->stream) != length) {
        output->error = errno ? errno : EIO;
        png_error(png, "write failed");
    }
}

void flushBytes(png_structp png) {
    PngOutput* output = static_cast<PngOutput*>(png_get_io_ptr(png));
    if (std::fflush(output->stream) != 0) {
        output->error = errno ? errno : EIO;
        png_error(png, "write failed");
    }
}

// NOTE: libpng's default error handler prints to standard error; the caller
// says what failed in its own words.
void quietError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quietWarning(png_structp, png_const_charp) {}

// Everything between png_create and png_destroy: libpng unwinds here with
// longjmp, so no object with a destructor may live in this frame.
bool encode(png_structp png, png_infop info, PngOutput* output, const GlSurfaceMemory& pixels, const ImageArea& area) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, output, writeBytes, flushBytes);
    bool alpha = pixels.format == D3DFMT_A8R8G8B8;
    png_set_IHDR(png, info, area.width, area.height, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_set_compression_strategy(png, Z_RLE);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_write_info(png, info);
    // Direct3D's 8-bit formats are B, G, R, A (or X) in memory.
    png_set_bgr(png);
    if (!alpha) png_set_filler(png, 0, PNG_FILLER_AFTER);
    for (UINT row = 0; row < area.height; ++row) {
        const uint8_t* bits = pixels.bits + size_t(area.top + row) * pixels.pitch + size_t(area.left) * 4;
        png_write_row(png, const_cast<png_bytep>(bits));
    }
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool writePng(FILE* stream, const GlSurfaceMemory& pixels, const ImageArea& area) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, quietWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    PngOutput output = {stream, 0};
    bool written = info && encode(png, info, &output, pixels, area);
    png_destroy_write_struct(&png, info ? &info : nullptr);
    if (!written && output.error) errno = output.error;
    return written;
}
