#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "lib/convert/picture_file.h"
#include "lib/convert/rgba_image.h"
#include "tests/support/test_support.h"

namespace vgaimg::test {

struct RunResult {
    int status = -1;
    std::string out, err;
};

// Runs a shell command line (words quoted with quoted(); no word may hold a ') and collects
// its streams.
std::string quoted(const std::string& word);
RunResult run_shell(const std::string& line);

// Runs build/bin/vga-img with the given arguments.
RunResult run_tool(const std::vector<std::string>& args);

using vga::test::TempDir;

// The names in a folder, sorted.
std::vector<std::string> entries(const std::filesystem::path& folder);

RgbaImage make_image(int width, int height, const std::function<Rgb(int x, int y)>& colour);

enum class Format { Png, Jpeg, Gif, Bmp };
// GIF keeps at most 256 colours: give it images with few colours.
void write_image(const std::filesystem::path& file, const RgbaImage& image, Format format);

// A valid PNG header for a width x height image whose pixel data is all zero (1-bit grey),
// written row by row so that even a huge image costs little memory.
void write_blank_png(const std::filesystem::path& file, int width, int height);

// Little-endian bytes of a 16- or 32-bit field, for files built by hand.
inline std::string le16(unsigned v) { return {char(v & 255), char(v >> 8 & 255)}; }
inline std::string le32(std::uint32_t v) { return le16(v & 0xffff) + le16(v >> 16); }

using vga::test::read_file;
void write_text(const std::filesystem::path& file, const std::string& text);

// The screen's colours of a picture, one Rgb a pixel.
std::vector<Rgb> shown_pixels(const Picture& picture);

// Peak signal-to-noise ratio in dB over the R, G, B components of two same-sized images.
double psnr(const std::vector<Rgb>& a, const std::vector<Rgb>& b);
std::vector<Rgb> rgb_pixels(const RgbaImage& image);

}  // namespace vgaimg::test
