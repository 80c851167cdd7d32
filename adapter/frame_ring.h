// The driver's side of the frame stream.
#pragma once

#include <cstdint>

#include "adapter/adapter_file.h"
#include "adapter/shared_state.h"

namespace vga {

// Whether a recorder that has taken frame `taken` can stand there when the
// newest frame is `newest`: never past it, never more than a ring behind
// (the driver waits rather than overwrite a frame not yet taken).  Counters
// outside that were written by something else, a damaged or foreign write
// to the file; the driver then waits on nothing and the reader starts again
// after the newest frame, as the clock restarts from a stored time that no
// clock leaves.
inline bool ring_position_possible(std::uint64_t newest, std::uint64_t taken) {
    return taken <= newest && newest - taken <= static_cast<std::uint64_t>(kRingSlots);
}

// Records the display as the retrace that begins now sees it, as frame
// retraces + 1.  When a recorder takes every frame and is a full ring behind,
// waits (asleep) for it to catch up, or for it to go away.
void publish_frame(AdapterFile& file);

}  // namespace vga
