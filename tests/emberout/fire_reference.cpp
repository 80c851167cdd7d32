#include "tests/emberout/fire_reference.h"

#include <algorithm>

namespace fire_test {

void reference_fire_step(std::uint8_t* buf) {
    constexpr int kRow = 320;
    for (int p = kRow - 1; p < kFireSize - kRow; ++p) {
        // The eight cells around the centre p; buf[p - 321] already holds
        // this step's value, written on the previous visit.
        const int sum = buf[p - kRow - 1] + buf[p - kRow] + buf[p - kRow + 1] + buf[p - 1] +
                        buf[p + 1] + buf[p + kRow - 1] + buf[p + kRow] + buf[p + kRow + 1];
        const int v = sum >> 3;
        buf[p - kRow] = static_cast<std::uint8_t>(v > 0 ? v - 1 : 0);
    }
}

std::array<std::uint8_t, 768> fire_palette_rule() {
    std::array<std::uint8_t, 768> pal{};
    auto ramp = [](int k, int from) { return k <= from ? 0 : std::min(2 * (k - from), 63); };
    for (int k = 0; k < 256; ++k) {
        pal[3 * k] = static_cast<std::uint8_t>(std::min(2 * k, 63));
        pal[3 * k + 1] = static_cast<std::uint8_t>(ramp(k, 33));
        pal[3 * k + 2] = static_cast<std::uint8_t>(ramp(k, 65));
    }
    return pal;
}

}  // namespace fire_test
