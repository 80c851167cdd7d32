#include "video_pixels.h"

#include <array>
#include <cstring>

namespace vga {
namespace {

int bytes_per_pixel(VideoPixels::Kind kind) { return kind == VideoPixels::Kind::bgr0 ? 4 : 3; }

// Each pixel's colour, components in `order` (indices into red, green,
// blue), as one 4-byte store; with a stride of 3 the next pixel overwrites
// the fourth byte (the buffer has a byte to spare past the last).
template <int Stride>
void pack_packed(const IndexedImage& image, std::array<int, 3> order, unsigned char* out) {
    std::array<std::array<unsigned char, 4>, 256> colours;
    for (int i = 0; i < 256; ++i)
        colours[i] = {image.rgb[3 * i + order[0]], image.rgb[3 * i + order[1]],
                      image.rgb[3 * i + order[2]], 0};
    for (int i = 0; i < kPixelBytes; ++i)
        std::memcpy(out + Stride * i, &colours[image.index[i]], 4);
}

void pack_planes(const IndexedImage& image, std::array<int, 3> order, unsigned char* out) {
    for (const int component : order) {
        std::array<unsigned char, 256> colour;
        for (int i = 0; i < 256; ++i) colour[i] = image.rgb[3 * i + component];
        for (int i = 0; i < kPixelBytes; ++i) out[i] = colour[image.index[i]];
        out += kPixelBytes;
    }
}

}  // namespace

VideoPixels::VideoPixels(Kind kind)
    : kind_(kind), bytes_(static_cast<std::size_t>(kPixelBytes * bytes_per_pixel(kind) + 1)) {}

const char* VideoPixels::pixel_format() const {
    switch (kind_) {
        case Kind::rgb24:
            return "rgb24";
        case Kind::bgr0:
            return "bgr0";
        case Kind::gbrp:
            return "gbrp";
    }
    return "";
}

std::span<const unsigned char> VideoPixels::pack(const IndexedImage& image) {
    switch (kind_) {
        case Kind::rgb24:
            pack_packed<3>(image, {0, 1, 2}, bytes_.data());
            break;
        case Kind::bgr0:
            pack_packed<4>(image, {2, 1, 0}, bytes_.data());
            break;
        case Kind::gbrp:
            pack_planes(image, {1, 2, 0}, bytes_.data());
            break;
    }
    return std::span(bytes_).first(bytes_.size() - 1);
}

}  // namespace vga
