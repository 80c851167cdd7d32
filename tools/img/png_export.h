#pragma once

#include <filesystem>

#include "lib/convert/picture_file.h"

namespace vgaimg {

enum class PngShape {
    Screen,  // 320x200 paletted, one PNG pixel a screen pixel
    Aspect,  // 640x480 RGB, the screen as a 4:3 tube shows it
};

// Writes what the screen shows for the picture (each palette byte seen through the 6-bit DAC).
// The Aspect shape doubles the columns and scales the rows by 2.4 with an area filter in linear
// light, so edges stay sharp and no row is visibly doubled.
void write_png(const std::filesystem::path& file, const Picture& picture, PngShape shape);

}  // namespace vgaimg
