#include "lib/png/png_file.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "lib/png/png_writer.h"

namespace vga {
namespace {

// Runs inside libpng's error handling: plain C-style.
void describe_indexed(png_structp png, png_infop info, const void* data) {
    const auto& image = *static_cast<const IndexedImage*>(data);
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
}

std::uint32_t big_endian(const unsigned char* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

}  // namespace

std::vector<unsigned char> indexed_png_bytes(const std::filesystem::path& path,
                                             const IndexedImage& image, int zlib_level) {
    return png_bytes(path, zlib_level, describe_indexed, &image);
}

void write_png(const std::filesystem::path& path, const IndexedImage& image, int zlib_level,
               OutputFile::Sync sync) {
    write_png_bytes(path, indexed_png_bytes(path, image, zlib_level), sync);
}

void replace_palette(std::vector<unsigned char>& png,
                     const std::array<std::uint8_t, kDacBytes>& rgb) {
    // Chunks follow the 8-byte signature: length, type, data, CRC of type and data.
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        const std::size_t length = big_endian(&png[at]);
        unsigned char* type = &png[at + 4];
        if (length > png.size() - at - 12) break;
        if (std::memcmp(type, "PLTE", 4) == 0 && length == rgb.size()) {
            std::copy(rgb.begin(), rgb.end(), type + 4);
            const auto crc =
                static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), type, 4 + length));
            for (int i = 0; i < 4; ++i)
                type[4 + length + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
            return;
        }
        at += 12 + length;
    }
    throw std::logic_error("replace_palette: not a 256-colour PNG");
}

}  // namespace vga
