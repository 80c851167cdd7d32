// The fire step's paths in WebAssembly: the plain step of the program's own
// source and 8 lanes of 16 bits in SIMD128.  This file alone is built with
// -msimd128, so the rest of the module stays as the compiler makes it.
#include <wasm_simd128.h>

#include "platform/lanes/fire_lanes.h"
#include "platform/lanes/fire_paths.h"

namespace fire_paths {
namespace {

struct Simd128 {
    typedef std::uint16_t Vec __attribute__((vector_size(16)));
    static Vec less8(Vec x) { return Vec(wasm_u16x8_sub_sat(v128_t(x), wasm_i16x8_splat(8))); }
    static constexpr int kMaskBits = 1;
    static std::uint64_t equal_lanes(Vec a, Vec b) {
        return wasm_i16x8_bitmask(wasm_i16x8_eq(v128_t(a), v128_t(b)));
    }
    static Vec pair_sum(Vec w) { return Vec(wasm_u16x8_extadd_pairwise_u8x16(v128_t(w))); }
};

void simd128_step(std::uint8_t* buf) { fire_lanes::fire_step<Simd128>(buf); }

}  // namespace

std::span<const Path> all() {
    // A module with SIMD128 in it compiles only where the browser runs it.
    static const Path paths[] = {
        {"plain", plain_step, true},
        {"simd128", simd128_step, true},
    };
    return paths;
}

}  // namespace fire_paths
