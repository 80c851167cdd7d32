// The one connection a program process has to its adapter, as each host
// makes it: Linux maps the adapter's shared file, the web page lends the
// card it keeps in memory.  pc.cpp builds the programs' interface on it.
#pragma once

#include <cstdint>
#include <span>

#include "adapter/machine.h"

namespace vga::pc {

inline constexpr unsigned short kTransferSegment = 0x9F00;
inline constexpr std::uint32_t kTransferBase = kTransferSegment * 16u;

// The program's transfer buffer, below the video window.
std::span<std::uint8_t> transfer_buffer();

// Where the program sees A0000 to BFFFF: valid from static initialisation on,
// backed by the adapter's memory once machine() has attached.
unsigned char* window();

// The adapter, attached on the first call; a failure ends the program.
Machine& machine();

// After every access: an adapter lost under the program (its file cut
// short; the access went to memory put in its place) ends it, as a fault of
// the machine does.
void check_intact();

// Says "PROGRAM: what" on standard error and exits with status 3.
[[noreturn]] void die(const char* what);

}  // namespace vga::pc
