#pragma once

#include <cstdint>
#include <filesystem>

#include "lib/convert/byte_source.h"
#include "lib/convert/fit_screen.h"
#include "lib/convert/image_header.h"
#include "lib/convert/rgba_image.h"

namespace vgaimg {

// Decodes a PNG, JPEG, GIF (first frame) or BMP image and fits it to the 320x200 screen.
// The format is told by its signature and the size read from the header before any decoder
// sees the data; anything else, an empty image and one of more than max_pixels are refused.
// Decoding streams: the image is cropped to what the screen shows and shrunk on the way to at
// most a few times the screen's size (JPEG already while decoding), so memory stays small
// whatever the input. Throws a FileError naming the input, with the reason.
RgbaImage decode_to_screen(const ByteSource& source, FitMode mode,
                           std::uint64_t max_pixels = kDefaultMaxPixels);

// The whole image at its own size, for reading back small files (at most max_pixels).
RgbaImage decode_image(const ByteSource& source, std::uint64_t max_pixels = kDefaultMaxPixels);
RgbaImage decode_image(const std::filesystem::path& file,
                       std::uint64_t max_pixels = kDefaultMaxPixels);

}  // namespace vgaimg
