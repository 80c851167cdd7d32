#include "lib/png/rgb_png_file.h"

#include <png.h>

#include <vector>

#include "lib/png/png_file.h"
#include "lib/png/png_writer.h"

namespace vga {
namespace {

struct RgbImage {
    int width;
    int height;
    const std::uint32_t* xrgb;
    unsigned char* row;  // room for one row of RGB bytes
};

// Runs inside libpng's error handling: plain C-style.
void describe_rgb(png_structp png, png_infop info, const void* data) {
    const auto& image = *static_cast<const RgbImage*>(data);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
                 static_cast<png_uint_32>(image.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y) {
        const std::uint32_t* in = image.xrgb + static_cast<std::size_t>(y) * image.width;
        for (int x = 0; x < image.width; ++x) {
            image.row[3 * x] = static_cast<unsigned char>(in[x] >> 16);
            image.row[3 * x + 1] = static_cast<unsigned char>(in[x] >> 8);
            image.row[3 * x + 2] = static_cast<unsigned char>(in[x]);
        }
        png_write_row(png, image.row);
    }
}

}  // namespace

void write_rgb_png(const std::filesystem::path& path, int width, int height,
                   const std::uint32_t* xrgb, int zlib_level, OutputFile::Sync sync) {
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
    const RgbImage image{width, height, xrgb, row.data()};
    write_png_bytes(path, png_bytes(path, zlib_level, describe_rgb, &image), sync);
}

}  // namespace vga
