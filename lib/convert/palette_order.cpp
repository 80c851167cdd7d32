#include "lib/convert/palette_order.h"

#include <algorithm>
#include <numeric>

#include "lib/convert/srgb.h"

namespace vgaimg {

void order_by_brightness(Picture& picture) {
    std::array<double, kPaletteEntries> luminance{};
    for (std::size_t i = 0; i < kPaletteEntries; ++i) {
        const Rgb c = shown_colour(picture.palette[i]);
        luminance[i] = relative_luminance(c.r, c.g, c.b);
    }
    std::array<std::uint8_t, kPaletteEntries> by_rank{};  // new index -> old index
    std::iota(by_rank.begin(), by_rank.end(), 0);
    std::stable_sort(by_rank.begin(), by_rank.end(),
                     [&](std::uint8_t a, std::uint8_t b) { return luminance[a] < luminance[b]; });

    std::array<std::uint8_t, kPaletteEntries> new_index{};
    std::array<Rgb, kPaletteEntries> palette{};
    for (std::size_t rank = 0; rank < kPaletteEntries; ++rank) {
        new_index[by_rank[rank]] = std::uint8_t(rank);
        palette[rank] = picture.palette[by_rank[rank]];
    }
    picture.palette = palette;
    for (std::uint8_t& p : picture.pixels) p = new_index[p];
}

}  // namespace vgaimg
