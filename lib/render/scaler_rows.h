// The sharp scaler's row loops, in two builds that give the same dots: plain
// C++ for any machine, and SSE2 where the compiler targets x86 with it.  The
// scaler picks one when it is made; the tests hold the two to each other.
#pragma once

#include <cstdint>

namespace vga {

// Dot a mixed with dot b, `weight` in 256ths of b, each channel on its own.
inline std::uint32_t mix(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
    const std::uint32_t keep = 256 - weight;
    const std::uint32_t red_blue = ((a & 0xFF00FF) * keep + (b & 0xFF00FF) * weight) >> 8;
    const std::uint32_t green = ((a & 0x00FF00) * keep + (b & 0x00FF00) * weight) >> 8;
    return (red_blue & 0xFF00FF) | (green & 0x00FF00);
}

// `count` pixels of `line`, each shown a whole factor of times, into `row`.
using Replicate = void (*)(const std::uint32_t* line, std::uint32_t* row, int count);

struct ScalerRows {
    // out = a mixed with b (weight in 256ths of b), `width` dots; b may be
    // null for black.  The dots are XRGB with X = 0, which stays 0.
    void (*mix)(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t weight,
                std::uint32_t* out, int width);
    // `count` pixels of `line`, each `factor` times, into `row`, which has
    // room for 3 dots more.
    void (*replicate)(const std::uint32_t* line, std::uint32_t* row, int count, int factor);
    // The routine that widens a row by `factor` straight into 16-byte
    // aligned output; null where there is none and rows go through `copy_out`.
    Replicate (*widen_out)(int factor);
    // Copies a finished row of `width` dots out.
    void (*copy_out)(const std::uint32_t* from, std::uint32_t* to, int width);
    // After the last row: makes the output's stores visible in order.
    void (*finish)();
};

const ScalerRows& portable_rows();
// Null where the build does not target SSE2.
const ScalerRows* sse2_rows();
// SSE2 where there is, else plain C++.
const ScalerRows& best_rows();

}  // namespace vga
