#pragma once

#include <cstdint>
#include <filesystem>

#include "rgba_image.h"

namespace vgaimg {

// 8192 x 8192: about 256 MiB once decoded to four bytes a pixel.
inline constexpr std::uint64_t kDefaultMaxPixels = std::uint64_t(1) << 26;

// Decodes a PNG, JPEG, GIF (first frame) or BMP file. The dimensions are read from the header
// first, and an image of more than maxPixels pixels is refused before any pixel is decoded. A file
// that ends before its image does is refused as truncated rather than shown half grey.
RgbaImage decodeImage(const std::filesystem::path& file,
                      std::uint64_t maxPixels = kDefaultMaxPixels);

}  // namespace vgaimg
