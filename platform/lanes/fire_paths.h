// The ways this host takes a fire step: FireStep uses the fastest the
// processor has, or the one VGA_FIRE_PATH names; tests and benchmarks
// run each of them directly.
#pragma once

#include <cstdint>
#include <span>

namespace fire_paths {

struct Path {
    const char* name;                 // "plain", "sse2", "avx2", "avx512", "simd128"
    void (*step)(std::uint8_t* buf);  // one step over a buffer laid out as FireBuf
    bool usable;                      // this processor has the instructions
};

// Every path, the plain one first, each faster than the one before; each
// host's file has its own list.
std::span<const Path> all();

// The path FireStep takes: the one VGA_FIRE_PATH names when this processor
// can run it (otherwise a warning on standard error, once), else the
// fastest usable one.
const Path& chosen();

// The program's own step, over `buf` instead of FireBuf.
void plain_step(std::uint8_t* buf);

// On x86-64, the instantiations for AVX2 and AVX-512 (BW), each in a file
// of its own built for that instruction set.
void avx2_step(std::uint8_t* buf);
void avx512_step(std::uint8_t* buf);

}  // namespace fire_paths
