#include "rgb_png_file.h"

#include <png.h>
#include <setjmp.h>

#include <cstdio>
#include <string>
#include <vector>

#include "output_file.h"
#include "png_error.h"

namespace vga {
namespace {

// Plain C-style so that libpng's longjmp skips no destructors; `row` has
// room for one row of RGB bytes.
bool encode_rgb(std::FILE* out, int width, int height, const std::uint32_t* xrgb,
                unsigned char* row, int zlib_level, PngError* error) {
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
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* in = xrgb + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            row[3 * x] = static_cast<unsigned char>(in[x] >> 16);
            row[3 * x + 1] = static_cast<unsigned char>(in[x] >> 8);
            row[3 * x + 2] = static_cast<unsigned char>(in[x]);
        }
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

void write_rgb_png(const std::filesystem::path& path, int width, int height,
                   const std::uint32_t* xrgb, int zlib_level, OutputFile::Sync sync) {
    OutputFile file(path, sync);
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
    PngError error;
    if (!encode_rgb(file.stream(), width, height, xrgb, row.data(), zlib_level, &error)) {
        if (error.write_error) throw FileError(path, "cannot write", error.write_error);
        throw FileError(path, std::string("cannot write: ") + error.message);
    }
    file.commit();
}

}  // namespace vga
