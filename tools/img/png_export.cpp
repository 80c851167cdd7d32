#include "tools/img/png_export.h"

#include <png.h>
#include <stb_image_resize.h>
#include <zlib.h>

#include <new>
#include <string>
#include <vector>

#include "lib/convert/file_error.h"
#include "lib/png/png_file.h"
#include "lib/png/png_writer.h"

namespace vgaimg {

namespace {

constexpr int kAspectWidth = 640;
constexpr int kAspectHeight = 480;
// Rows are first repeated this often (1200 rows), then area-filtered down to 480.
constexpr int kRowRepeat = 6;

// Pixel data ready for libpng. colour_type decides whether a pixel is one palette index or three
// RGB bytes, and with that the row stride.
struct Rows {
    int width = 0, height = 0, colour_type = 0;
    std::vector<png_byte> bytes;  // rows without padding
    int bytes_per_pixel() const { return colour_type == PNG_COLOR_TYPE_PALETTE ? 1 : 3; }
};

Rows aspect_rows(const Picture& picture) {
    const int tall_height = kScreenHeight * kRowRepeat;
    std::vector<png_byte> tall(std::size_t(kAspectWidth) * tall_height * 3);
    for (int y = 0; y < tall_height; ++y) {
        // Tall row 13 comes from screen row 13 / 6 = 2; below, columns 6 and 7 both come from
        // screen column 3.
        const std::uint8_t* src =
            picture.pixels.data() + std::size_t(y / kRowRepeat) * kScreenWidth;
        png_byte* dst = tall.data() + std::size_t(y) * kAspectWidth * 3;
        for (int x = 0; x < kAspectWidth; ++x) {
            const Rgb c = shown_colour(picture.palette[src[x / 2]]);
            *dst++ = c.r;
            *dst++ = c.g;
            *dst++ = c.b;
        }
    }
    Rows rows{kAspectWidth, kAspectHeight, PNG_COLOR_TYPE_RGB,
              std::vector<png_byte>(std::size_t(kAspectWidth) * kAspectHeight * 3)};
    // The width is already 640, so only the height changes: each output row averages 2.5 of the
    // 1200 tall rows.
    const int ok =
        stbir_resize(tall.data(), kAspectWidth, tall_height, kAspectWidth * 3, rows.bytes.data(),
                     kAspectWidth, kAspectHeight, kAspectWidth * 3, STBIR_TYPE_UINT8, 3,
                     STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP,
                     STBIR_FILTER_BOX, STBIR_FILTER_BOX, STBIR_COLORSPACE_SRGB, nullptr);
    if (!ok) throw std::bad_alloc();
    return rows;
}

std::vector<png_color> shown_palette(const Picture& picture) {
    std::vector<png_color> palette;
    for (const Rgb& entry : picture.palette) {
        const Rgb c = shown_colour(entry);
        palette.push_back({c.r, c.g, c.b});
    }
    return palette;
}

// What libpng's describing step needs, made before it: libpng reports
// errors by longjmp, which skips destructors.
struct Described {
    const Rows* rows;
    std::vector<png_color> palette;
    std::vector<png_bytep> row_pointers;
};

void describe(png_structp png, png_infop info, const void* data) {
    auto& d = *static_cast<const Described*>(data);
    png_set_IHDR(png, info, png_uint_32(d.rows->width), png_uint_32(d.rows->height), 8,
                 d.rows->colour_type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (d.rows->colour_type == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(png, info, d.palette.data(), int(d.palette.size()));
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(d.row_pointers.data()));
}

// Made in memory, then written as an OutputFile, so that a failed write
// (a full disk, the file size limit) says why and leaves no partial file.
void write_rows(const std::filesystem::path& file, const Rows& rows, const Picture& picture) {
    Described d{&rows, shown_palette(picture), std::vector<png_bytep>(std::size_t(rows.height))};
    const std::size_t stride = std::size_t(rows.width) * rows.bytes_per_pixel();
    for (int y = 0; y < rows.height; ++y) {
        d.row_pointers[std::size_t(y)] = const_cast<png_bytep>(rows.bytes.data() + y * stride);
    }
    vga::write_png_bytes(file, vga::png_bytes(file, Z_DEFAULT_COMPRESSION, describe, &d));
}

}  // namespace

void write_png(const std::filesystem::path& file, const Picture& picture, PngShape shape) {
    if (shape == PngShape::Aspect) {
        write_rows(file, aspect_rows(picture), picture);
    } else {
        write_rows(file, Rows{kScreenWidth, kScreenHeight, PNG_COLOR_TYPE_PALETTE, picture.pixels},
                   picture);
    }
}

}  // namespace vgaimg
