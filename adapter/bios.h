// The video BIOS services the adapter answers (int 10h) and the power-on
// state they share with it.
#pragma once

#include <cstdint>

#include "shared_state.h"

namespace vga {

struct Registers {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
};

// int 10h.  AH=00h sets mode AL (bit 7: keep memory), AH=0Fh reports it.
// Other functions and modes are ignored, as a BIOS without them would.
void video_bios(SharedState& state, Registers& regs);

// Text mode 3, its palette, cleared memory, nothing shown yet.
void power_on(SharedState& state);

// The DAC contents a mode set loads, 6-bit components.
const std::uint8_t* default_palette(std::uint8_t mode);

}  // namespace vga
