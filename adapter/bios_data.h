// The BIOS data area (0040:0000 to 0040:00FF) for what the adapter models:
//   0017h shift flags          001Ah/001Ch key buffer head and tail (words,
//   001Eh-003Dh the key buffer: 16 words, scan code high, character low
//   0049h video mode           004Ah columns (word)     0084h rows - 1
//   006Ch ticks since midnight (dword)                  0070h midnight flag
//   0080h/0082h the key buffer's start and end (words)
// The tick count advances 1,193,182 / 65,536 times a second of the adapter's
// time: its retraces on the virtual and paced clocks, the wall clock on live.
#pragma once

#include <cstdint>

#include "adapter/shared_state.h"

namespace vga {

inline constexpr std::uint16_t kBdaShiftFlags = 0x17;
inline constexpr std::uint16_t kBdaKeyHead = 0x1A;
inline constexpr std::uint16_t kBdaKeyTail = 0x1C;
inline constexpr std::uint16_t kBdaKeyBuffer = 0x1E;
inline constexpr std::uint16_t kBdaKeyBufferEnd = 0x3E;
inline constexpr std::uint16_t kBdaVideoMode = 0x49;
inline constexpr std::uint16_t kBdaColumns = 0x4A;
inline constexpr std::uint16_t kBdaTicks = 0x6C;
inline constexpr std::uint16_t kBdaMidnight = 0x70;
inline constexpr std::uint16_t kBdaKeyStart = 0x80;
inline constexpr std::uint16_t kBdaKeyEnd = 0x82;
inline constexpr std::uint16_t kBdaRows = 0x84;

// The BIOS tick: the timer's input clock divided by the largest count.
inline constexpr std::uint64_t kTimerHz = 1'193'182;
inline constexpr std::uint64_t kTimerDivisor = 65'536;
inline constexpr std::uint32_t kTicksPerDay = 0x1800B0;  // 1,573,040

std::uint16_t bda_word(const SharedState& s, std::uint16_t offset);
void set_bda_word(SharedState& s, std::uint16_t offset, std::uint16_t value);
std::uint32_t bda_dword(const SharedState& s, std::uint16_t offset);

// The data area as the BIOS leaves it at power-on: an empty key buffer, no
// shift keys, tick 0 (the adapter's day starts at midnight).
void bios_data_power_on(SharedState& s);
// What a mode set records: the mode, its columns and rows.
void bios_data_mode_set(SharedState& s, std::uint8_t mode);
// Brings the tick count (and the midnight flag) up to the adapter's time.
void update_ticks(SharedState& s);
// What the BIOS's interrupts do by the time a retrace begins: the tick count,
// the script's keys and the keys typed.
void bios_retrace(SharedState& s);

}  // namespace vga
