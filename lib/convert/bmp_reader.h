#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "lib/convert/byte_source.h"
#include "lib/convert/row_source.h"

namespace vgaimg {

// What a BMP file's headers say: size, layout and where the pixels are.
struct BmpHeader {
    std::int64_t width = 0, height = 0;  // height positive; top_down says which row comes first
    bool top_down = false;
    int bits_per_pixel = 0;
    enum class Coding { Plain, Rle8, Rle4, Masks } coding = Coding::Plain;
    std::uint64_t pixel_offset = 0;
    std::array<std::uint32_t, 4> masks{};         // red, green, blue, alpha for Masks
    std::array<std::uint8_t, 256 * 4> palette{};  // RGBA, black where the file has no entry
};

// Reads and checks the headers of an uncompressed (1, 4, 8, 16, 24 or 32 bits a pixel,
// bit-field masks included) or run-length coded (RLE4, RLE8) BMP. Every field is checked
// against the others and the file's size; a fault is a FileError naming the file.
BmpHeader read_bmp_header(const ByteSource& source);

// Pixel rows of a checked BMP as RGBA, top row first. Run-length coded pixels are expanded
// once into one palette index a pixel (at most the pixel limit in bytes); uncompressed rows are
// read from the source when asked for, so memory stays small however large the image.
class BmpPixels : public RowSource {
  public:
    BmpPixels(const ByteSource& source, const BmpHeader& header);
    void row(std::int64_t y, std::uint8_t* rgba) const override;

  private:
    void expand_runs();

    const ByteSource& source_;
    BmpHeader header_;
    std::uint64_t stride_ = 0;
    std::vector<std::uint8_t> indices_;  // run-length coded images only, top row first
};

}  // namespace vgaimg
