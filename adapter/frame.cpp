/*
 * Compares captured frames and turns them into images, both by mode: a text frame is judged and
 * drawn from its cells and DAC, so leftover pixels or a changed pel mask make no difference.
 */
#include "adapter/frame.h"

#include <algorithm>

namespace vga {
bool Frame::operator==(const Frame& other) const {
    if (mode != other.mode || dac != other.dac) return false;
    if (mode == kModeText) return text == other.text;
    return pel_mask == other.pel_mask && pixels == other.pixels;
}

IndexedImage render(const Frame& frame) {
    IndexedImage image;
    std::transform(frame.dac.begin(), frame.dac.end(), image.rgb.begin(), expand6);
    if (frame.mode == kModeGraphics) {
        std::transform(frame.pixels.begin(), frame.pixels.end(), image.index.begin(),
                       [mask = frame.pel_mask](std::uint8_t p) { return p & mask; });
    } else if (frame.mode == kModeText) {
        // Each 80x25 cell covers 4x8 pixels, drawn in its background colour.
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                // Pixel x 9, y 17 lies in column 2, row 2, so cell 162; attribute 0xCE gives
                // background 4, as the mask drops the top bit.
                const std::uint16_t cell = frame.text[(y / 8) * kTextColumns + x / 4];
                image.index[y * kWidth + x] = kTextColourEntry[(cell >> 12) & 0x7];
            }
        }
    } else {
        image.index.fill(0);
        image.rgb.fill(0);
    }
    return image;
}

}  // namespace vga
