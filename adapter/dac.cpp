/*
 * Models the DAC ports on registers in the shared state, so a half-finished triplet survives
 * between calls. An index write sets the mode and restarts the component count; the data port then
 * steps through the latch, and every third access moves the address on.
 */
#include "adapter/dac.h"

#include <cstring>

namespace vga {
namespace {

constexpr std::uint8_t kWriteMode = 0;
constexpr std::uint8_t kReadMode = 3;

// Read mode: the addressed entry goes to the latch and the address moves on.
void read_ahead(SharedState& s) {
    // The address is a byte, so the copy starts at 765 at most and ends inside the 768-byte table.
    std::memcpy(s.dac_latch, s.dac + 3 * s.dac_address, 3);
    ++s.dac_address;  // 255 wraps to 0
}

}  // namespace

bool is_dac_port(std::uint16_t port) { return port >= 0x3C6 && port <= 0x3C9; }

void dac_write(SharedState& s, std::uint16_t port, std::uint8_t value) {
    switch (port) {
        case 0x3C6:
            s.pel_mask = value;
            break;
        case 0x3C7:
            s.dac_address = value;
            s.dac_state = kReadMode;
            s.dac_component = 0;
            read_ahead(s);
            break;
        case 0x3C8:
            // A new index drops any half-written triplet.
            s.dac_address = value;
            s.dac_state = kWriteMode;
            s.dac_component = 0;
            break;
        case 0x3C9:
            // The modulo keeps a stray stored counter inside the latch: 5 writes component 2, then
            // commits.
            s.dac_latch[s.dac_component % 3] = value & 0x3F;
            if (++s.dac_component < 3) break;
            std::memcpy(s.dac + 3 * s.dac_address, s.dac_latch, 3);
            ++s.dac_address;
            s.dac_component = 0;
            break;
    }
}

std::uint8_t dac_read(SharedState& s, std::uint16_t port) {
    switch (port) {
        case 0x3C6:
            return s.pel_mask;
        case 0x3C7:
            return s.dac_state;
        case 0x3C8:
            return s.dac_address;
        case 0x3C9: {
            // Taken before read_ahead refills the latch, so the third read still returns this
            // entry's blue.
            const std::uint8_t value = s.dac_latch[s.dac_component % 3];
            if (++s.dac_component >= 3) {
                s.dac_component = 0;
                read_ahead(s);
            }
            return value;
        }
    }
    return 0xFF;
}

}  // namespace vga
