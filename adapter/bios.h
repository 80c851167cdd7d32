// The video BIOS services the adapter answers (int 10h) and the power-on
// state they share with it.
#pragma once

#include <cstdint>

#include "adapter/real_memory.h"
#include "adapter/shared_state.h"

namespace vga {

struct Registers {
    std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
    std::uint16_t si = 0, di = 0, ds = 0, es = 0;
    std::uint16_t flags = 0;  // out: CF bit 0, ZF bit 6
};

// int 10h: AH=00h set mode AL (modes 03h and 13h; bit 7 keeps memory),
// AH=0Fh report it, AH=10h palette services, AH=12h BL=10h EGA information,
// AH=1Ah AL=00h display combination.  Buffers are at ES:DX in `memory`.
// Returns false, with the registers untouched, for any other function or
// mode, as a BIOS without it would leave them.  Throws MemoryFault when a
// buffer is not in `memory`.
bool video_bios(SharedState& state, Registers& regs, const RealMemory& memory);

// Text mode 3, its palette, cleared memory, nothing shown yet.
void power_on(SharedState& state);

// The DAC contents a mode set loads, 6-bit components.
const std::uint8_t* default_palette(std::uint8_t mode);

}  // namespace vga
