#include "lib/render/indexed_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace vga {
namespace {

// Rows flagged as changed, by number.
std::vector<int> changed(const IndexedPicture& picture) {
    std::vector<int> rows;
    for (int y = 0; y < kHeight; ++y)
        if (picture.changed_rows()[y]) rows.push_back(y);
    return rows;
}

// Rows y and y + 100 show values 2y and 2y + 1 (y < 100), so that values
// 200-255 show nowhere, and every entry has a colour of its own.
Frame striped() {
    Frame frame;
    frame.mode = kModeGraphics;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            frame.pixels[y * kWidth + x] = static_cast<std::uint8_t>((2 * y + x % 2) % 200);
    // The low six bits go to red and the top two to green, so no two entries match: entry 230 gets
    // red 38, green 3.
    for (int i = 0; i < 256; ++i) {
        frame.dac[3 * i] = static_cast<std::uint8_t>(i & 63);
        frame.dac[3 * i + 1] = static_cast<std::uint8_t>(i >> 6);
    }
    return frame;
}

// Row 1 shows 2 and 3, which a pel mask of 0xFD turns into 0 and 1, while row 2 keeps its 4 and 5.
std::vector<int> odd_rows() {
    std::vector<int> rows;
    for (int y = 1; y < kHeight; y += 2) rows.push_back(y);
    return rows;
}

TEST(IndexedPicture, FlagsTheRowsThatLookDifferentFromTheFrameBefore) {
    struct Case {
        const char* name;
        std::function<void(Frame&)> change;
        std::vector<int> rows;
    };
    // Rows 10 and 110 both show entries 20 and 21. Setting the top two bits of entry 21's red byte
    // still flags nothing, because a DAC component counts by its low six bits.
    const Case cases[] = {
        {"nothing", [](Frame&) {}, {}},
        {"a pixel in the first and in the last row",
         [](Frame& f) {
             f.pixels[0] ^= 1;
             f.pixels[kPixelBytes - 1] ^= 1;
         },
         {0, 199}},
        {"a row painted over",
         [](Frame& f) { std::fill_n(&f.pixels[3 * kWidth], kWidth, 0); },
         {3}},
        {"a colour two rows show", [](Frame& f) { f.dac[3 * 20 + 2] = 9; }, {10, 110}},
        {"a colour no row shows", [](Frame& f) { f.dac[3 * 230 + 2] = 9; }, {}},
        {"the top bits of a DAC byte", [](Frame& f) { f.dac[3 * 21] |= 0xC0; }, {}},
        // Values with bit 1 set now show another entry's colour.
        {"the pel mask", [](Frame& f) { f.pel_mask = 0xFD; }, odd_rows()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IndexedPicture picture;
        Frame frame = striped();
        picture.update(frame);
        // With no frame before it, the first update flags all 200 rows.
        EXPECT_EQ(changed(picture).size(), static_cast<std::size_t>(kHeight));
        c.change(frame);
        picture.update(frame);
        EXPECT_EQ(changed(picture), c.rows);
    }
}

}  // namespace
}  // namespace vga
