// Small frames with something to tell them apart, for the recorder and
// window tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "adapter/frame.h"

namespace vga::testing {

// Mode 13h; pixel (x, y) holds index (x + y + seed) % 256 masked by nothing,
// and entry i of the palette is a colour that depends on i and seed.
inline Frame pattern_frame(int seed, std::uint64_t number = 1) {
    Frame frame;
    frame.number = number;
    frame.mode = kModeGraphics;
    for (int i = 0; i < 256; ++i) {
        frame.dac[3 * i] = static_cast<std::uint8_t>((i + seed) & 63);
        frame.dac[3 * i + 1] = static_cast<std::uint8_t>((i / 4 + 3 * seed) & 63);
        frame.dac[3 * i + 2] = static_cast<std::uint8_t>((63 - i + seed * 7) & 63);
    }
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            frame.pixels[y * kWidth + x] = static_cast<std::uint8_t>(x + y + seed);
    return frame;
}

// A text screen with every character in every colour pair somewhere,
// through a DAC of distinct colours.
inline Frame text_frame(std::uint64_t number = 1) {
    Frame text;
    text.number = number;
    text.mode = kModeText;
    for (int i = 0; i < 256; ++i) {
        text.dac[3 * i] = static_cast<std::uint8_t>((i * 5) & 63);
        text.dac[3 * i + 1] = static_cast<std::uint8_t>((i * 11 + 7) & 63);
        text.dac[3 * i + 2] = static_cast<std::uint8_t>((63 - i) & 63);
    }
    for (int cell = 0; cell < kTextCells; ++cell)
        text.text[cell] = static_cast<std::uint16_t>((cell & 0xFF) | ((cell * 7 / 3) & 0xFF) << 8);
    return text;
}

// A picture file: 128-byte header, 256 RGB entries of 8 bits, 64,000 pixels.
inline void write_picture(const std::filesystem::path& path) {
    std::ofstream out(path, std::ios::binary);
    out << std::string(128, '\0');
    for (int i = 0; i < 256; ++i) out << char(i) << char(255 - i) << char((i * 37) & 255);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) out << char((x / 4 + y * 3) & 255);
}

}  // namespace vga::testing
