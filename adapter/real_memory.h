// Conventional memory as the BIOS reaches it through a segment:offset pair.
// Only the regions lent to it are present: the video window and whatever the
// platform adds (the programs' transfer buffer).  A far pointer anywhere else
// is a fault, not a silent read of nothing.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace vga {

struct MemoryFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class RealMemory {
  public:
    // `bytes` appear at linear address `base` until the RealMemory goes.
    void lend(std::uint32_t base, std::span<std::uint8_t> bytes);

    // The `size` bytes at segment:offset; throws MemoryFault naming the
    // address when they are not all inside one lent region.
    std::span<std::uint8_t> at(std::uint16_t segment, std::uint16_t offset, std::size_t size) const;

  private:
    struct Region {
        std::uint32_t base;
        std::span<std::uint8_t> bytes;
    };
    std::vector<Region> regions_;
};

}  // namespace vga
