#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace vgaimg {

// The picture file: a 128-byte header nobody reads, 256 palette entries of R, G, B bytes, then
// the 320x200 screen, one palette index a pixel, top row first.
inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr std::size_t kPixelCount = std::size_t(kScreenWidth) * kScreenHeight;
inline constexpr std::size_t kHeaderSize = 128;
inline constexpr std::size_t kPaletteEntries = 256;
inline constexpr std::size_t kPaletteSize = kPaletteEntries * 3;
inline constexpr std::size_t kPictureFileSize = kHeaderSize + kPaletteSize + kPixelCount;

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

struct Picture {
    std::array<Rgb, kPaletteEntries> palette{};  // the file's bytes
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(kPixelCount);
};

// The viewer sends the top 6 bits of a palette byte to the DAC; the screen shows a 6-bit value c
// as the 8-bit (c << 2) | (c >> 4). A byte stored that way is also right for 8-bit readers.
constexpr std::uint8_t dac_byte(std::uint8_t c6) { return std::uint8_t((c6 << 2) | (c6 >> 4)); }
constexpr std::uint8_t shown_component(std::uint8_t file_byte) { return dac_byte(file_byte >> 2); }
constexpr Rgb shown_colour(Rgb entry) {
    return {shown_component(entry.r), shown_component(entry.g), shown_component(entry.b)};
}

// The file's bytes.
std::vector<std::uint8_t> encode_picture_file(const Picture& picture);

// Writes the whole file or nothing: an existing file is replaced only once the new one is
// complete.
void write_picture_file(const std::filesystem::path& file, const Picture& picture);

// Reads the first 64,896 bytes; a shorter file is refused, later bytes are ignored as the
// programs ignore them.
Picture read_picture_file(const std::filesystem::path& file);

}  // namespace vgaimg
