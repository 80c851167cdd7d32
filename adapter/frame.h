// One retrace's worth of display: what the screen showed during the period
// that retrace ends.  The window, the recorder, `vga shot` and the tests all
// consume this one struct.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace vga {

inline constexpr int kWidth = 320;
inline constexpr int kHeight = 200;
inline constexpr int kPixelBytes = kWidth * kHeight;  // 64,000
inline constexpr int kDacBytes = 768;
inline constexpr int kTextColumns = 80;
inline constexpr int kTextRows = 25;
inline constexpr int kTextCells = kTextColumns * kTextRows;

inline constexpr std::uint8_t kModeGraphics = 0x13;
inline constexpr std::uint8_t kModeText = 0x03;

// The 16 text colours as the attribute controller maps them to DAC entries.
inline constexpr std::array<std::uint8_t, 16> kTextColourEntry = {0,  1,  2,  3,  4,  5,  20, 7,
                                                                  56, 57, 58, 59, 60, 61, 62, 63};

struct Frame {
    std::uint64_t number = 0;       // retrace that began this frame, from 1; 0: no retrace
    std::uint8_t mode = kModeText;  // 0x13 or 0x03 (anything else shows black)
    std::uint8_t pel_mask = 0xFF;   // ANDed with every pixel index
    std::array<std::uint8_t, kDacBytes> dac{};       // 6-bit red, green, blue; text: 0-63 only
    std::array<std::uint8_t, kPixelBytes> pixels{};  // A000:0000 onwards, screen layout
    std::array<std::uint16_t, kTextCells> text{};    // B800:0000: character | attribute << 8

    bool operator==(const Frame& other) const;  // compares what is shown, not the number
};

// 6-bit DAC component to 8 bits, so that 63 becomes 255.
constexpr std::uint8_t expand6(std::uint8_t c) {
    c &= 0x3F;
    return static_cast<std::uint8_t>((c << 2) | (c >> 4));
}

// A picture as palette indices plus a 256-entry 8-bit RGB palette, rows top
// first; lib/render/indexed_screen.h draws a frame so, as every front end
// shows it.
struct IndexedImage {
    int width = kWidth;
    int height = kHeight;
    std::vector<std::uint8_t> index = std::vector<std::uint8_t>(kPixelBytes);  // width * height
    std::array<std::uint8_t, kDacBytes> rgb{};                                 // 8-bit components
};

}  // namespace vga
