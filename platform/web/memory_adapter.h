// The module's one card (see memory_adapter.cpp).
#pragma once

#include <cstddef>

namespace vga {

struct SharedState;

SharedState& memory_card();
// How many bytes from the start of the card hold what outlasts a program:
// registers, DAC, clock and memory; the frame ring after them is scratch.
std::size_t state_bytes();

}  // namespace vga
