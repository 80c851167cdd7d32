// The propagation step written the plain way, one centre cell at a time:
// the yardstick every faster FireStep is checked and timed against.
#pragma once

#include <cstdint>

namespace fire_test {

// One step over the 65,920-byte buffer at `buf`, in place.  Reads buf[-2],
// buf[-1] and buf[65920] and writes buf[-1], as FireStep does.
void reference_fire_step(std::uint8_t* buf);

}  // namespace fire_test
