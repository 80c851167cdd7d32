// The fire effect written the plain way, one cell at a time: the yardstick
// every faster FireStep is checked and timed against, and what the tests
// expect EmberOut to show.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace fire_test {

inline constexpr int kFireSize = 65920;  // 206 rows of 320
inline constexpr int kEdgeBefore = 2;    // cells the step reaches before the buffer
inline constexpr int kEdgeAfter = 1;     // and after it

// One step over the 65,920-byte buffer at `buf`, in place.  Reads buf[-2],
// buf[-1] and buf[65920] and writes buf[-1], as FireStep does.
void reference_fire_step(std::uint8_t* buf);

// The fire palette from its ramps: red from entry 0, green from 33, blue
// from 65, two steps an entry up to 63.
std::array<std::uint8_t, 768> fire_palette_rule();

// A fire buffer with its edge cells, all 0, stepped by the reference.
class ReferenceFire {
  public:
    ReferenceFire() : cells_(kEdgeBefore + kFireSize + kEdgeAfter, 0) {}
    std::uint8_t* buf() { return cells_.data() + kEdgeBefore; }
    void step() { reference_fire_step(buf()); }

  private:
    std::vector<std::uint8_t> cells_;
};

}  // namespace fire_test
