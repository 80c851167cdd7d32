// The attribute controller: 21 registers behind one port pair.
//   0x3C0  write: index and data in turn (a flip-flop); read: the index
//   0x3C1  read: the indexed register
//   0x3DA  a read resets the flip-flop to "index next"
// Index bits 0-4 pick the register; bit 5 (palette address source) set
// gives the palette to the display, and palette writes are then ignored.
// Registers 00h-0Fh: palette, 10h: mode control, 11h: overscan
// colour, 12h: colour plane enable, 13h: horizontal panning (4 bits), 14h:
// colour select.  Writes to indexes past 14h go nowhere and read back 0.
#pragma once

#include <cstdint>

#include "adapter/shared_state.h"

namespace vga {

inline constexpr std::uint8_t kModeControl = 0x10;
inline constexpr std::uint8_t kOverscan = 0x11;
inline constexpr std::uint8_t kColourSelect = 0x14;
inline constexpr std::uint8_t kPaletteSource = 0x20;  // index bit 5: the display uses the palette

bool is_attribute_port(std::uint16_t port);
void attribute_write(SharedState& state, std::uint16_t port, std::uint8_t value);
std::uint8_t attribute_read(SharedState& state, std::uint16_t port);
void attribute_reset_flip_flop(SharedState& state);

// Register `index` (0 when there is none), and a store that keeps only the
// bits the register holds.
std::uint8_t attribute_register(const SharedState& state, std::uint8_t index);
void set_attribute_register(SharedState& state, std::uint8_t index, std::uint8_t value);

// The registers a mode set loads: 16 palette entries then 10h-14h.
void load_attribute_registers(SharedState& state, std::uint8_t mode);

}  // namespace vga
