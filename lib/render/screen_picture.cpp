#include "lib/render/screen_picture.h"

#include <array>

#include "lib/render/text_font.h"

namespace vga {
namespace {

std::uint32_t xrgb(const std::uint8_t* rgb) {
    return (std::uint32_t{rgb[0]} << 16) | (std::uint32_t{rgb[1]} << 8) | rgb[2];
}

ScreenPicture graphics_picture(const Frame& frame) {
    const IndexedImage image = render(frame);
    std::array<std::uint32_t, 256> palette;
    for (int i = 0; i < 256; ++i) palette[i] = xrgb(&image.rgb[3 * i]);
    ScreenPicture picture{kWidth, kHeight, std::vector<std::uint32_t>(kPixelBytes)};
    for (int i = 0; i < kPixelBytes; ++i) picture.xrgb[i] = palette[image.index[i]];
    return picture;
}

// Attribute byte: foreground in bits 0-3, background in bits 4-6; bit 7
// (blink) is shown steadily.  Characters 0xC0-0xDF repeat their eighth
// column into the ninth, so that line drawings join up.
ScreenPicture text_picture(const Frame& frame) {
    std::array<std::uint32_t, 16> colour;
    for (int c = 0; c < 16; ++c) {
        colour[c] = shown_colour(frame, kTextColourEntry[c]);
    }
    const GlyphTable& font = text_font();
    ScreenPicture picture{kTextScreenWidth, kTextScreenHeight,
                          std::vector<std::uint32_t>(kTextScreenWidth * kTextScreenHeight)};
    for (int cell = 0; cell < kTextCells; ++cell) {
        const std::uint8_t character = frame.text[cell] & 0xFF;
        const std::uint8_t attribute = frame.text[cell] >> 8;
        const std::uint32_t fg = colour[attribute & 0x0F];
        const std::uint32_t bg = colour[(attribute >> 4) & 0x07];
        const bool joins = character >= 0xC0 && character <= 0xDF;
        const Glyph& glyph = font[character];
        std::uint32_t* origin =
            &picture.xrgb[(cell / kTextColumns) * kGlyphHeight * kTextScreenWidth +
                          (cell % kTextColumns) * kGlyphWidth];
        for (int row = 0; row < kGlyphHeight; ++row) {
            std::uint16_t dots = glyph[row];
            if (joins && (dots & 2)) dots |= 1;
            std::uint32_t* out = origin + row * kTextScreenWidth;
            for (int x = 0; x < kGlyphWidth; ++x)
                out[x] = (dots >> (kGlyphWidth - 1 - x)) & 1 ? fg : bg;
        }
    }
    return picture;
}

}  // namespace

ScreenPicture screen_picture(const Frame& frame) {
    return frame.mode == kModeText ? text_picture(frame) : graphics_picture(frame);
}

std::uint32_t shown_colour(const Frame& frame, int value) {
    const std::uint8_t* dac = &frame.dac[3 * (value & frame.pel_mask)];
    const std::uint8_t rgb[3] = {expand6(dac[0]), expand6(dac[1]), expand6(dac[2])};
    return xrgb(rgb);
}

}  // namespace vga
