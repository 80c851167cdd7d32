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
    // The palette is reordered once into 256 ready-made entries, so the pixel loop does a single
    // look-up and copy each time.
    std::array<std::array<unsigned char, 4>, 256> colours;
    for (int i = 0; i < 256; ++i)
        colours[i] = {image.rgb[3 * i + order[0]], image.rgb[3 * i + order[1]],
                      image.rgb[3 * i + order[2]], 0};
    // With a stride of 3, pixel 0 writes bytes 0 to 3 and pixel 1 starts again at byte 3,
    // replacing the padding zero.
    for (int i = 0; i < kPixelBytes; ++i)
        std::memcpy(out + Stride * i, &colours[image.index[i]], 4);
}

// One pass over the pixels, writing the three planes side by side.
void pack_planes(const IndexedImage& image, std::array<int, 3> order, unsigned char* out) {
    std::array<std::array<unsigned char, 256>, 3> colours;
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < 256; ++i) colours[p][i] = image.rgb[3 * i + order[p]];
    unsigned char* second = out + kPixelBytes;
    unsigned char* third = second + kPixelBytes;
    for (int i = 0; i < kPixelBytes; ++i) {
        const std::uint8_t index = image.index[i];
        out[i] = colours[0][index];
        second[i] = colours[1][index];
        third[i] = colours[2][index];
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
