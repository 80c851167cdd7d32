#include "png_file.h"

#include <png.h>
#include <setjmp.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "output_file.h"
#include "png_error.h"

namespace vga {
namespace {

// Plain C-style so that libpng's longjmp skips no destructors.
bool encode(std::FILE* out, const IndexedImage& image, int zlib_level, PngError* error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, png_fail, png_warn);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(error->message, sizeof error->message, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_write_to(png, error, out);
    png_set_compression_level(png, zlib_level);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    for (int i = 0; i < 256; ++i)
        palette[i] = {image.rgb[3 * i], image.rgb[3 * i + 1], image.rgb[3 * i + 2]};
    png_set_PLTE(png, info, palette, 256);
    // 6 pixels a unit across, 5 down: a pixel is 6/5 as tall as it is wide.
    png_set_pHYs(png, info, 6, 5, PNG_RESOLUTION_UNKNOWN);
    png_write_info(png, info);
    for (int y = 0; y < kHeight; ++y)
        png_write_row(png, const_cast<png_bytep>(image.index.data() + y * kWidth));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

void write_png(const std::filesystem::path& path, const IndexedImage& image, int zlib_level,
               OutputFile::Sync sync) {
    OutputFile file(path, sync);
    PngError error;
    if (!encode(file.stream(), image, zlib_level, &error)) {
        if (error.write_error) throw FileError(path, "cannot write", error.write_error);
        throw FileError(path, std::string("cannot write: ") + error.message);
    }
    file.commit();
}

}  // namespace vga
