// What a screen shows for a frame, as 32-bit XRGB pixels: the
// 320x200 graphics screen through its palette, or the 80x25 text screen at
// 720x400 (9x16 cells) in the 16 text colours the DAC holds.
#pragma once

#include <cstdint>
#include <vector>

#include "adapter/frame.h"
#include "lib/render/text_font.h"

namespace vga {

struct ScreenPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> xrgb;  // width * height, rows top first
};

inline constexpr int kTextScreenWidth = kTextColumns * kGlyphWidth;  // 720
inline constexpr int kTextScreenHeight = kTextRows * kGlyphHeight;   // 400

ScreenPicture screen_picture(const Frame& frame);

// The XRGB colour the screen shows for pixel value `value`: the DAC entry
// the pel mask leaves of it, its 6-bit components expanded.
std::uint32_t shown_colour(const Frame& frame, int value);

}  // namespace vga
