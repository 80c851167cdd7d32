#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "lib/convert/byte_source.h"
#include "lib/convert/row_source.h"

namespace vgaimg {

// The first frame of a GIF, decoded by giflib into one palette index a pixel and shown on the
// logical screen the header gives: parts of the frame outside it are cut off, parts of the
// screen the frame leaves bare are transparent. Memory: the frame's pixel count in bytes.
class GifPixels : public RowSource {
  public:
    // Decodes the frame, refusing one of more than max_pixels (a FileError names the input on
    // any fault).
    GifPixels(const ByteSource& source, std::uint64_t max_pixels);
    void row(std::int64_t y, std::uint8_t* rgba) const override;

  private:
    std::int64_t width_ = 0, height_ = 0;  // the logical screen
    std::int64_t left_ = 0, top_ = 0, frame_width_ = 0, frame_height_ = 0;
    std::vector<std::uint8_t> indices_;            // the frame's, top row first
    std::array<std::uint8_t, 256 * 4> palette_{};  // RGBA
};

}  // namespace vgaimg
