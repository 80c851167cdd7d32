#include "lib/render/indexed_picture.h"

#include <cstring>

#include "lib/render/screen_picture.h"

namespace vga {

void IndexedPicture::update(const Frame& frame) {
    std::bitset<256> recoloured;
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t colour = shown_colour(frame, i);
        recoloured[i] = colour != palette_[i];
        palette_[i] = colour;
    }
    for (int y = 0; y < kHeight; ++y) {
        const std::uint8_t* row = &frame.pixels[static_cast<std::size_t>(y) * kWidth];
        std::uint8_t* kept = &pixels_[static_cast<std::size_t>(y) * kWidth];
        const bool repainted = first_ || std::memcmp(row, kept, kWidth) != 0;
        if (repainted) {
            std::memcpy(kept, row, kWidth);
            std::bitset<256>& values = shown_values_[y];
            values.reset();
            for (int x = 0; x < kWidth; ++x) values.set(row[x]);
        }
        changed_[y] = repainted || (shown_values_[y] & recoloured).any();
    }
    first_ = false;
}

}  // namespace vga
