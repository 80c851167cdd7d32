// int 10h AH=10h: the attribute palette and the DAC as the BIOS sets and
// reads them.
#pragma once

#include "adapter/bios.h"

namespace vga {

// Subfunction AL; false when the BIOS has no such subfunction.
bool palette_services(SharedState& state, Registers& regs, const RealMemory& memory);

}  // namespace vga
