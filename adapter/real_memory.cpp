/*
 * Resolves real-mode far pointers against the lent regions, tried in the order they were lent; the
 * first that holds the whole range wins, and a range spanning two regions faults.
 */
#include "adapter/real_memory.h"

#include <cstdio>

namespace vga {

void RealMemory::lend(std::uint32_t base, std::span<std::uint8_t> bytes) {
    regions_.push_back({base, bytes});
}

std::span<std::uint8_t> RealMemory::at(std::uint16_t segment, std::uint16_t offset,
                                       std::size_t size) const {
    // B800:0010 becomes 0xB8000 + 0x10 = 0xB8010.
    const std::uint64_t linear = std::uint64_t{segment} * 16 + offset;
    for (const Region& r : regions_) {
        if (linear >= r.base && linear + size <= r.base + r.bytes.size())
            return r.bytes.subspan(static_cast<std::size_t>(linear - r.base), size);
    }
    char what[96];
    std::snprintf(what, sizeof what, "no memory at real address %04X:%04X (%zu bytes)", segment,
                  offset, size);
    throw MemoryFault(what);
}

}  // namespace vga
