// How often the adapter's vertical retrace comes: 70.086 times a second, as
// on a VGA in its 400-line modes.  Every count of retraces on a command line,
// every recording's frame rate and every time shown is reckoned from this.
#pragma once

#include <cstdint>

namespace vga {

inline constexpr std::uint64_t kRetraceMilliHertz = 70'086;
inline constexpr double kRefreshHz = kRetraceMilliHertz / 1000.0;

}  // namespace vga
