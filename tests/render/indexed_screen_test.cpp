#include "lib/render/indexed_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "lib/render/screen_picture.h"
#include "lib/render/text_font.h"
#include "tests/support/test_frames.h"

namespace vga {
namespace {

// The palette entry a dot shows, as the screen shows it.
std::uint32_t colour_of(const IndexedImage& image, std::size_t dot) {
    const std::uint8_t* rgb = &image.rgb[3 * image.index[dot]];
    return std::uint32_t{rgb[0]} << 16 | std::uint32_t{rgb[1]} << 8 | rgb[2];
}

TEST(IndexedScreen, GraphicsGoThroughThePelMaskAndScaleToTheNearestPixel) {
    Frame frame = testing::pattern_frame(5);
    frame.pel_mask = 0x3F;
    const IndexedImage screen = render(frame);
    ASSERT_EQ(screen.index.size(), std::size_t{kPixelBytes});
    for (int i : {0, 319, 320, 40000, 63999}) EXPECT_EQ(screen.index[i], frame.pixels[i] & 0x3F);
    // 640x480: every pixel 2 dots across, its rows repeated 2 or 3 times.
    const IndexedImage big = render(frame, 640, 480);
    ASSERT_EQ(big.index.size(), 640u * 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; x += 37)
            ASSERT_EQ(big.index[y * 640 + x], screen.index[(2 * y + 1) * 200 / 960 * 320 + x / 2])
                << x << "," << y;
}

TEST(IndexedScreen, AnUnknownModeIsBlack) {
    Frame frame = testing::pattern_frame(2);
    frame.mode = 0x12;
    const IndexedImage image = render(frame);
    EXPECT_TRUE(std::all_of(image.index.begin(), image.index.end(), [](auto i) { return i == 0; }));
    EXPECT_TRUE(std::all_of(image.rgb.begin(), image.rgb.end(), [](auto c) { return c == 0; }));
}

// At the text screen's own size the picture is the monitor's, dot for dot.
TEST(IndexedScreen, TextAt720By400IsTheScreenPicture) {
    Frame frame = testing::text_frame();
    frame.pel_mask = 0x0F;  // text colours go through it too
    const IndexedImage image = render(frame, kTextScreenWidth, kTextScreenHeight);
    const ScreenPicture picture = screen_picture(frame);
    ASSERT_EQ(picture.xrgb.size(), image.index.size());
    for (std::size_t i = 0; i < image.index.size(); ++i)
        ASSERT_EQ(colour_of(image, i), picture.xrgb[i]) << "dot " << i;
    EXPECT_EQ(image.index[0] & ~0x0F, 0) << "the pel mask applies to text colours";
}

// At 320x200 a cell is 4x8 dots: every printable character keeps dots in
// its own colour, and a blank cell has none.
TEST(IndexedScreen, TextAt320By200KeepsEveryCharactersStrokes) {
    Frame frame = testing::text_frame();
    for (int cell = 0; cell < kTextCells; ++cell)
        frame.text[cell] = static_cast<std::uint16_t>(0x1F00 | (cell % 256));  // white on blue
    const IndexedImage image = render(frame);
    const std::uint8_t white = kTextColourEntry[15], blue = kTextColourEntry[1];
    for (int c = 0; c < 256; ++c) {
        int lit = 0, other = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 4; ++x) {
                const int cell_x = (c % 80) * 4 + x, cell_y = (c / 80) * 8 + y;
                const std::uint8_t index = image.index[cell_y * kWidth + cell_x];
                lit += index == white;
                other += index != white && index != blue;
            }
        int glyph_dots = 0;
        for (std::uint16_t row : text_font()[c]) glyph_dots += __builtin_popcount(row);
        EXPECT_EQ(other, 0) << "character " << c;
        EXPECT_EQ(lit > 0, glyph_dots > 0) << "character " << c;
    }
}

// Each 9x16 cell is cut into 4x8 dots the same way (columns 0-1, 2-3, 4-6,
// 7-8; rows in pairs), so the block characters come out as these shapes.
TEST(IndexedScreen, TextAt320By200CutsEveryCellAlike) {
    struct Case {
        std::uint8_t character;
        const char* rows;  // 8 rows of 4 dots, '#' lit
    };
    const Case cases[] = {
        {0xDB, "################################"},
        {0xDC, "................################"},
        {0xDF, "################................"},
        {0xDD, "###.###.###.###.###.###.###.###."},  // dots 0-4 of 9
        {0xDE, "..##..##..##..##..##..##..##..##"},  // dots 5-8
    };
    for (const Case& c : cases) {
        Frame frame = testing::text_frame();
        for (int cell = 0; cell < kTextCells; ++cell)
            frame.text[cell] = static_cast<std::uint16_t>(0x1E00 | c.character);
        const IndexedImage image = render(frame);
        // Cell (17, 9): any cell is cut as every other.
        std::string shown;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 4; ++x)
                shown += image.index[(9 * 8 + y) * kWidth + 17 * 4 + x] == kTextColourEntry[14]
                             ? '#'
                             : '.';
        EXPECT_EQ(shown, c.rows) << "character " << int(c.character);
    }
}

}  // namespace
}  // namespace vga
