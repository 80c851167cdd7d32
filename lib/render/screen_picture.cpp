#include "lib/render/screen_picture.h"

#include <array>

#include "lib/render/indexed_screen.h"

namespace vga {
namespace {

std::uint32_t xrgb(const std::uint8_t* rgb) {
    return (std::uint32_t{rgb[0]} << 16) | (std::uint32_t{rgb[1]} << 8) | rgb[2];
}

// The indexed picture at the screen's own size, through its palette.
ScreenPicture picture_at(const Frame& frame, int width, int height) {
    const IndexedImage image = render(frame, width, height);
    std::array<std::uint32_t, 256> palette;
    for (int i = 0; i < 256; ++i) palette[i] = xrgb(&image.rgb[3 * i]);
    ScreenPicture picture{width, height, std::vector<std::uint32_t>(image.index.size())};
    for (std::size_t i = 0; i < image.index.size(); ++i) picture.xrgb[i] = palette[image.index[i]];
    return picture;
}

}  // namespace

ScreenPicture screen_picture(const Frame& frame) {
    return frame.mode == kModeText ? picture_at(frame, kTextScreenWidth, kTextScreenHeight)
                                   : picture_at(frame, kWidth, kHeight);
}

std::uint32_t shown_colour(const Frame& frame, int value) {
    const std::uint8_t* dac = &frame.dac[3 * (value & frame.pel_mask)];
    const std::uint8_t rgb[3] = {expand6(dac[0]), expand6(dac[1]), expand6(dac[2])};
    return xrgb(rgb);
}

}  // namespace vga
