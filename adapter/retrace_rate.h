// How often the adapter's vertical retrace comes: 70.086 times a second, as
// on a VGA in its 400-line modes.  Every count of retraces on a command line,
// every recording's frame rate and every time shown is reckoned from this.
#pragma once

#include <cstdint>

namespace vga {

inline constexpr std::uint64_t kRetraceMilliHertz = 70'086;
inline constexpr double kRefreshHz = kRetraceMilliHertz / 1000.0;

// How long frame `index` (from 0) stays on screen in whole milliseconds,
// which is what players of animated pictures count: 14 or 15, so that the
// first n frames last n/70.086 s to within half a millisecond however many
// there are.
constexpr std::uint16_t frame_delay_ms(std::uint64_t index) {
    const auto ms_at = [](std::uint64_t frames) {
        return (frames * 1'000'000 + kRetraceMilliHertz / 2) / kRetraceMilliHertz;
    };
    return static_cast<std::uint16_t>(ms_at(index + 1) - ms_at(index));
}

}  // namespace vga
