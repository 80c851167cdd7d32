// Input status register 1 (0x3DA) and the retrace clock behind it.
//   virtual  reads alternate "no retrace" and "a retrace begins": every wait
//            costs exactly one retrace, as fast as the machine goes.
//   paced    the same sequence, each retrace held back until 1/70.086 s after
//            the one before on the wall clock.
//   live     bit 3 follows the wall clock at 70.086 Hz, as a real card's does.
// A retrace that begins publishes one frame.  Waiting sleeps; it never spins.
#pragma once

#include <cstdint>

#include "adapter/adapter_file.h"
#include "adapter/retrace_rate.h"

namespace vga {

// 1 / kRefreshHz, to the nearest nanosecond: 14,268,185.
inline constexpr std::int64_t kFrameNs =
    (1'000'000'000'000 + kRetraceMilliHertz / 2) / kRetraceMilliHertz;
inline constexpr std::int64_t kRetraceNs = 63'556;  // two 31.778 us lines

// A new program attached: it starts in the display period.
void clock_attach(AdapterFile& file);
std::uint8_t read_input_status(AdapterFile& file);

std::int64_t monotonic_ns();
// Sleeps until monotonic_ns() reaches `ns`.  On the web it yields to the page.
void sleep_until(std::int64_t ns);

}  // namespace vga
