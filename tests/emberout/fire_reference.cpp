#include "fire_reference.h"

namespace fire_test {

void reference_fire_step(std::uint8_t* buf) {
    constexpr int kSize = 65920;
    constexpr int kRow = 320;
    for (int p = kRow - 1; p < kSize - kRow; ++p) {
        // The eight cells around the centre p; buf[p - 321] already holds
        // this step's value, written on the previous visit.
        const int sum = buf[p - kRow - 1] + buf[p - kRow] + buf[p - kRow + 1] + buf[p - 1] +
                        buf[p + 1] + buf[p + kRow - 1] + buf[p + kRow] + buf[p + kRow + 1];
        const int v = sum >> 3;
        buf[p - kRow] = static_cast<std::uint8_t>(v > 0 ? v - 1 : 0);
    }
}

}  // namespace fire_test
