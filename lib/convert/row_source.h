#pragma once

#include <cstdint>

namespace vgaimg {

// An image a decoder of our own produces row by row on request, in any order.
class RowSource {
  public:
    virtual ~RowSource() = default;
    // Writes row y (0 = top) as width * 4 bytes of 8-bit sRGB with straight alpha. Throws a
    // FileError when the input fails.
    virtual void row(std::int64_t y, std::uint8_t* rgba) const = 0;
};

}  // namespace vgaimg
