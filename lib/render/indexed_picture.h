// A graphics screen as the monitor draws it on the CPU: pixel values and
// their colours (the pel mask applied), kept from frame to frame so as to
// tell which rows look different from the frame before.  During a fade
// only the colours move, and a row changes only when one it shows does.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

#include "adapter/frame.h"

namespace vga {

class IndexedPicture {
  public:
    // Takes the frame's pixels and colours; the first time, every row changes.
    void update(const Frame& frame);

    const std::uint8_t* pixels() const { return pixels_.data(); }
    const std::array<std::uint32_t, 256>& palette() const { return palette_; }
    // kHeight flags: the row looks different since the update before.
    const std::vector<bool>& changed_rows() const { return changed_; }

  private:
    std::array<std::uint8_t, kPixelBytes> pixels_{};
    std::array<std::uint32_t, 256> palette_{};
    std::array<std::bitset<256>, kHeight> shown_values_{};  // the pixel values of each row
    std::vector<bool> changed_ = std::vector<bool>(kHeight, true);
    bool first_ = true;
};

}  // namespace vga
