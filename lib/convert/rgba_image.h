#pragma once

#include <cstdint>
#include <vector>

namespace vgaimg {

// An image of 8-bit sRGB components with straight (not premultiplied) alpha, four bytes a pixel,
// rows top to bottom without padding.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    RgbaImage() = default;
    RgbaImage(int w, int h) : width(w), height(h), pixels(std::size_t(w) * std::size_t(h) * 4) {}
};

}  // namespace vgaimg
