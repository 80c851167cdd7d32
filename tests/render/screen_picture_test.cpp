#include "lib/render/screen_picture.h"

#include <gtest/gtest.h>

#include "lib/render/text_font.h"
#include "tests/support/test_frames.h"

namespace vga {
namespace {

std::uint32_t xrgb(int r, int g, int b) { return (r << 16) | (g << 8) | b; }

// Mode 3's default DAC for the entries the 16 text colours use.
Frame text_frame() {
    Frame frame;
    frame.mode = kModeText;
    // Bits 0 to 2 add 42 to blue, green and red, and bits 3 to 5 add 21 in the same order. Entry
    // 20 has bits 2 and 4 set: red 42, green 21, blue 0, which expands to the brown 170, 85, 0.
    for (int i = 0; i < 64; ++i) {
        frame.dac[3 * i] = 42 * ((i >> 2) & 1) + 21 * ((i >> 5) & 1);
        frame.dac[3 * i + 1] = 42 * ((i >> 1) & 1) + 21 * ((i >> 4) & 1);
        frame.dac[3 * i + 2] = 42 * (i & 1) + 21 * ((i >> 3) & 1);
    }
    frame.text.fill(0x0720);  // as a mode set leaves it
    return frame;
}

TEST(ScreenPicture, GraphicsShowsEveryPixelThroughThePaletteAndPelMask) {
    Frame frame = testing::pattern_frame(3);
    frame.pel_mask = 0x7F;
    const ScreenPicture picture = screen_picture(frame);
    ASSERT_EQ(picture.width, 320);
    ASSERT_EQ(picture.height, 200);
    for (int i : {0, 1, 319, 320, 12345, 63999}) {
        const int entry = frame.pixels[i] & 0x7F;
        EXPECT_EQ(picture.xrgb[i],
                  xrgb(expand6(frame.dac[3 * entry]), expand6(frame.dac[3 * entry + 1]),
                       expand6(frame.dac[3 * entry + 2])))
            << "pixel " << i;
    }
}

TEST(ScreenPicture, TextScreenAfterAModeSetIsBlack) {
    const ScreenPicture picture = screen_picture(text_frame());
    ASSERT_EQ(picture.width, 720);
    ASSERT_EQ(picture.height, 400);
    for (std::uint32_t dot : picture.xrgb) ASSERT_EQ(dot, 0u);
}

TEST(ScreenPicture, TextCellsShowTheirBackgroundAndCharacterColours) {
    Frame frame = text_frame();
    frame.text[0] = 0x6E00 | ' ';   // brown background: colour 6 is DAC entry 20
    frame.text[81] = 0x1F00 | 'A';  // white A on blue, row 1 column 1
    frame.text[2] = 0x0700 | 0xDB;  // full block, light grey
    const ScreenPicture picture = screen_picture(frame);
    auto dot = [&](int x, int y) { return picture.xrgb[y * 720 + x]; };
    const std::uint32_t brown = xrgb(170, 85, 0), blue = xrgb(0, 0, 170),
                        white = xrgb(255, 255, 255);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 9; ++x) ASSERT_EQ(dot(x, y), brown) << x << "," << y;
    // Cell 81 covers x 9 to 17 and y 16 to 31. The glyph's exact shape is left open, but the two
    // counts must fill all 144 dots, so a third colour fails.
    int lit = 0, background = 0;
    for (int y = 16; y < 32; ++y)
        for (int x = 9; x < 18; ++x) {
            if (dot(x, y) == white)
                ++lit;
            else if (dot(x, y) == blue)
                ++background;
        }
    EXPECT_GT(lit, 10);
    EXPECT_EQ(lit + background, 9 * 16);
    // Cell 2 starts at x = 18; one column inside it must be lit from top to bottom.
    for (int y = 0; y < 16; ++y) EXPECT_EQ(dot(18 + 4, y), xrgb(170, 170, 170));
}

TEST(TextFont, PrintableCharactersHaveDotsAndTheSpaceHasNone) {
    const GlyphTable& font = text_font();
    for (int c = 33; c < 127; ++c) {
        int dots = 0;
        // Each set bit of a glyph row is one dot.
        for (std::uint16_t row : font[c]) dots += __builtin_popcount(row);
        EXPECT_GT(dots, 0) << "character " << c;
    }
    for (std::uint16_t row : font[' ']) EXPECT_EQ(row, 0);
}

}  // namespace
}  // namespace vga
