#pragma once

#include <cstdint>
#include <filesystem>

#include "lib/convert/byte_source.h"

namespace vgaimg {

// 8192 x 8192 pixels. No side may be longer than kMaxSide either, so that a row stays small.
inline constexpr std::uint64_t kDefaultMaxPixels = std::uint64_t(1) << 26;
inline constexpr std::int64_t kMaxSide = 32768;

enum class ImageFormat { Png, Jpeg, Gif, Bmp };

struct ImageHeader {
    ImageFormat format = ImageFormat::Png;
    std::int64_t width = 0, height = 0;
};

// Tells the format by its signature and reads the size from the header, with no decoder
// involved: anything but PNG, JPEG, GIF and BMP is refused here, and so is an image with no
// pixels or more than max_pixels. Throws a FileError naming the input.
ImageHeader read_image_header(const ByteSource& source, std::uint64_t max_pixels);

// Refuses (a FileError) an image of more than max_pixels pixels or with a side over kMaxSide.
void check_pixel_limit(const std::filesystem::path& file, std::int64_t width, std::int64_t height,
                       std::uint64_t max_pixels);

}  // namespace vgaimg
