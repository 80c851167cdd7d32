// The DAC's ports, as the card holds them:
//   0x3C6  pel mask, ANDed with every pixel index
//   0x3C7  write: read mode at entry n; read: 3 in read mode, 0 in write mode
//   0x3C8  write: write mode at entry n; read: the address register
//   0x3C9  the next component, 6 bits
// One address register serves both modes.  Selecting entry n for reading
// loads it into the latch and moves the address to n + 1; each third read
// loads the next entry the same way.  Writes collect a triplet in the latch
// and commit it to the addressed entry on the blue, then move on; 255 wraps
// to 0.  One component counter, reset by either index write, counts both.
#pragma once

#include <cstdint>

#include "adapter/shared_state.h"

namespace vga {

bool is_dac_port(std::uint16_t port);
void dac_write(SharedState& state, std::uint16_t port, std::uint8_t value);
std::uint8_t dac_read(SharedState& state, std::uint16_t port);

}  // namespace vga
