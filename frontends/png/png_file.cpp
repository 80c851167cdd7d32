#include "png_file.h"

#include <png.h>

#include "png_writer.h"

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
    // Writes the header chunks set so far, the palette among them, so everything above must come
    // before it and the rows after it.
    png_write_info(png, info);
    for (int y = 0; y < kHeight; ++y)
        png_write_row(png, const_cast<png_bytep>(image.index.data() + y * kWidth));
}

}  // namespace

void write_png(const std::filesystem::path& path, const IndexedImage& image, int zlib_level,
               OutputFile::Sync sync) {
    write_png_file(path, zlib_level, sync, describe_indexed, &image);
}

}  // namespace vga
