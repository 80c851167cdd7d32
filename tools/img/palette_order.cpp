#include "palette_order.h"

#include <algorithm>
#include <numeric>

#include "srgb.h"

namespace vgaimg {

void orderByBrightness(Picture& picture) {
    std::array<double, kPaletteEntries> luminance{};
    for (std::size_t i = 0; i < kPaletteEntries; ++i) {
        const Rgb c = shownColour(picture.palette[i]);
        luminance[i] = relativeLuminance(c.r, c.g, c.b);
    }
    std::array<std::uint8_t, kPaletteEntries> byRank{};  // new index -> old index
    std::iota(byRank.begin(), byRank.end(), 0);
    std::stable_sort(byRank.begin(), byRank.end(),
                     [&](std::uint8_t a, std::uint8_t b) { return luminance[a] < luminance[b]; });

    std::array<std::uint8_t, kPaletteEntries> newIndex{};
    std::array<Rgb, kPaletteEntries> palette{};
    for (std::size_t rank = 0; rank < kPaletteEntries; ++rank) {
        newIndex[byRank[rank]] = std::uint8_t(rank);
        palette[rank] = picture.palette[byRank[rank]];
    }
    picture.palette = palette;
    for (std::uint8_t& p : picture.pixels) p = newIndex[p];
}

}  // namespace vgaimg
