#include "dac.h"

namespace vga {

bool is_dac_port(std::uint16_t port) { return port >= 0x3C6 && port <= 0x3C9; }

void dac_write(SharedState& s, std::uint16_t port, std::uint8_t value) {
    switch (port) {
        case 0x3C6:
            s.pel_mask = value;
            break;
        case 0x3C7:
            s.dac_read_index = value;
            s.dac_read_phase = 0;
            s.dac_state = 3;
            break;
        case 0x3C8:
            // A new index drops any half-written triplet.
            s.dac_write_index = value;
            s.dac_write_phase = 0;
            s.dac_state = 0;
            break;
        case 0x3C9: {
            const int phase = s.dac_write_phase % 3;
            s.dac_latch[phase] = value & 0x3F;
            if (phase < 2) {
                s.dac_write_phase = static_cast<std::uint8_t>(phase + 1);
                break;
            }
            std::uint8_t* entry = s.dac + 3 * s.dac_write_index;
            entry[0] = s.dac_latch[0];
            entry[1] = s.dac_latch[1];
            entry[2] = s.dac_latch[2];
            ++s.dac_write_index;  // 255 wraps to 0
            s.dac_write_phase = 0;
            break;
        }
    }
}

std::uint8_t dac_read(SharedState& s, std::uint16_t port) {
    switch (port) {
        case 0x3C6:
            return s.pel_mask;
        case 0x3C7:
            return s.dac_state;
        case 0x3C8:
            return s.dac_write_index;
        case 0x3C9: {
            const int phase = s.dac_read_phase % 3;
            const std::uint8_t value = s.dac[3 * s.dac_read_index + phase];
            if (phase < 2) {
                s.dac_read_phase = static_cast<std::uint8_t>(phase + 1);
            } else {
                ++s.dac_read_index;
                s.dac_read_phase = 0;
            }
            return value;
        }
    }
    return 0xFF;
}

}  // namespace vga
