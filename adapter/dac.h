// The DAC's ports: 0x3C6 pel mask, 0x3C7 read index / state, 0x3C8 write
// index, 0x3C9 data.  Components are 6 bits; a triplet commits on its blue.
#pragma once

#include <cstdint>

#include "shared_state.h"

namespace vga {

bool is_dac_port(std::uint16_t port);
void dac_write(SharedState& state, std::uint16_t port, std::uint8_t value);
std::uint8_t dac_read(SharedState& state, std::uint16_t port);

}  // namespace vga
